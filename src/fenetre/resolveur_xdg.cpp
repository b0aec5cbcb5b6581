/*
 * Joins the user's data folder with the identifier, refusing an empty one, which would name the
 * shared folder itself.
 */
#include "fenetre/resolveur_xdg.h"

#include "systeme/dossiers_connus.h"

namespace lanceur {

Resultat<std::filesystem::path> ResolveurXdg::dossier_donnees_application() const {
  auto base = dossier_donnees_utilisateur();
  if (!base || identifiant_.empty()) return echec(std::string(MSG_CHEMIN_INCONNU));
  return *base / identifiant_;
}

}  // namespace lanceur
