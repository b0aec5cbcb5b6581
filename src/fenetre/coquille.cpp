/*
 * Turns a module path into a usable shell by opening the library, finding its entry symbol and
 * calling it; the first step that fails ends the attempt, its reason wrapped by one shared
 * message. The overload without a path builds one from the executable's folder and delegates to
 * the other.
 */
#include "fenetre/coquille.h"

#include <fmt/format.h>

#include "systeme/bibliotheque.h"
#include "systeme/dossiers_connus.h"

namespace lanceur {

namespace {

std::string impossible(std::string_view raison) {
  return fmt::format("the window module can't be loaded ({})", raison);
}

}  // namespace

Resultat<const Coquille*> charger_coquille(const std::filesystem::path& module) {
  auto bibliotheque = Bibliotheque::ouvrir(module);
  if (!bibliotheque) return echec(impossible(bibliotheque.error()));
  auto entree = bibliotheque->symbole(COQUILLE_POINT_ENTREE);
  if (!entree) return echec(impossible(entree.error()));
  // The symbol carries no type, so the cast relies on the module exporting exactly this signature.
  const Coquille* coquille = reinterpret_cast<FonctionCoquille*>(*entree)();
  if (coquille == nullptr) return echec(impossible("no shell"));
  // The module's code stays mapped once the handle closes here.
  return coquille;
}

Resultat<const Coquille*> charger_coquille() {
  const auto programme = chemin_executable();
  if (!programme) return echec(impossible("the program's own path is unknown"));
  return charger_coquille(programme->parent_path() / LANCEUR_MODULE_FENETRE);
}

}  // namespace lanceur
