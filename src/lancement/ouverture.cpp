#include "lancement/ouverture.h"

#include <optional>
#include <string>
#include <utility>

#include "dossiers/contexte.h"
#include "main/services/chemin_texte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "systeme/chemins.h"
#include "systeme/dossiers_connus.h"
#include "systeme/entrees.h"
#include "systeme/processus.h"

namespace lanceur {
namespace {

constexpr Paire MSG_DISQUE_JEU_INTROUVABLE{"the game's drive can't be found",
                                           "le disque du jeu est introuvable"};

// The game folder or its nearest parent that exists as a folder, links
// followed: a game folder that is a link to a folder is shown as that folder
// (the walk for free space and probes passes links over instead).
std::optional<std::filesystem::path> dossier_a_montrer(std::filesystem::path chemin) {
  for (;;) {
    if (chemin.empty()) return std::nullopt;
    if (est_un_dossier(genre_cible(chemin).value_or(GenreEntree::Absent))) return chemin;
    std::filesystem::path parent = chemin_parent(chemin);
    if (parent == chemin) return std::nullopt;
    chemin = std::move(parent);
  }
}

}  // namespace

Resultat<void> ouvrir_dossier(Hote& application) {
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  const auto dossier = dossier_a_montrer(contexte->dossier_jeu);
  if (!dossier) return echec(choisir(MSG_DISQUE_JEU_INTROUVABLE));
  // Dropping the handle leaves the file manager running on its own.
  const auto processus = Processus::demarrer(programme_gestionnaire_fichiers(), {argument_chemin(*dossier)});
  if (!processus) return echec(texte_erreur(processus.error()));
  return {};
}

}  // namespace lanceur
