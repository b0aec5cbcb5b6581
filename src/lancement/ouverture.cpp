#include "lancement/ouverture.h"

#include <string>

#include "dossiers/contexte.h"
#include "main/services/chemin_texte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "systeme/faits.h"
#include "systeme/processus.h"

namespace lanceur {

namespace {

constexpr Paire MSG_DISQUE_JEU_INTROUVABLE{"the game's drive can't be found",
                                           "le disque du jeu est introuvable"};

}  // namespace

Resultat<void> ouvrir_dossier(Hote& application) {
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  const auto dossier = ancetre_existant(contexte->dossier_jeu);
  if (!dossier) return echec(choisir(MSG_DISQUE_JEU_INTROUVABLE));
  // Dropping the handle leaves the file manager running on its own.
  const auto processus = Processus::demarrer(std::string(GESTIONNAIRE_FICHIERS), {argument_chemin(*dossier)});
  if (!processus) return echec(texte_erreur(processus.error()));
  return {};
}

}  // namespace lanceur
