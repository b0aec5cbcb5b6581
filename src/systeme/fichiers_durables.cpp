// The durable writes of fichiers.h, built on the backends' own calls, the
// same on every system.
#include <span>

#include "systeme/entrees.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

fs::path dossier_de(const fs::path& chemin) {
  return chemin.has_parent_path() ? chemin.parent_path() : fs::path(".");
}

// Writes, flushes and closes; the first error.
std::error_code ecrire_et_fermer(FichierEcriture& fichier, std::string_view contenu) {
  std::error_code erreur = fichier.ecrire(std::as_bytes(std::span(contenu.data(), contenu.size())));
  if (!erreur) erreur = fichier.synchroniser();
  const std::error_code fermeture = fichier.fermer();
  return erreur ? erreur : fermeture;
}

}  // namespace

std::error_code ecrire_fichier_durable(const fs::path& chemin, std::string_view contenu) {
  auto fichier = FichierEcriture::creer(chemin);
  if (!fichier) return fichier.error();
  if (auto erreur = ecrire_et_fermer(*fichier, contenu)) return erreur;
  return synchroniser_dossier(dossier_de(chemin));
}

std::error_code remplacer_fichier(const fs::path& cible, const fs::path& temporaire,
                                  std::string_view contenu) {
  if (auto erreur = supprimer_entree(temporaire)) return erreur;
  auto fichier = FichierEcriture::creer_nouveau(temporaire);
  if (!fichier) return fichier.error();
  std::error_code erreur = ecrire_et_fermer(*fichier, contenu);
  // Only after the data is on the disk: a rename that reached the disk before
  // the data would leave an empty file under the old name.
  if (!erreur) erreur = renommer(temporaire, cible);
  if (erreur) {
    (void)supprimer_entree(temporaire);
    return erreur;
  }
  return synchroniser_dossier(dossier_de(cible));
}

}  // namespace lanceur
