#include "mise_a_jour/remise.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "mise_a_jour/telechargement_lanceur.h"
#include "mise_a_jour/version_lanceur.h"
#include "systeme/dossiers_connus.h"
#include "systeme/entrees.h"
#include "systeme/fichiers.h"
#include "systeme/processus.h"

namespace lanceur {

namespace {

constexpr Paire MSG_MAJ_LANCEUR_ABSENTE{
    "the new launcher version is no longer online, try again later",
    "la nouvelle version du lanceur n'est plus en ligne, réessaie plus tard"};
constexpr Paire MSG_MAJ_NE_DEMARRE_PAS{"the update doesn't start ({})", "la mise à jour ne démarre pas ({})"};

}  // namespace

Resultat<std::filesystem::path> dossier_mise_a_jour() {
  const auto temporaire = dossier_temporaire_utilisateur();
  if (!temporaire) return echec(temporaire.error());
  return *temporaire / DOSSIER_MISE_A_JOUR;
}

Resultat<void> installer_mise_a_jour_lanceur(Poignee hote) {
  const auto maj = chercher_mise_a_jour_lanceur(VERSION_LANCEUR);
  if (!maj) return echec(choisir(MSG_MAJ_LANCEUR_ABSENTE));
  const auto dossier = dossier_mise_a_jour();
  if (!dossier) return echec(choisir(MSG_DOSSIER_TEMPORAIRE, dossier.error()));

  // A leftover that can't be removed does not stop the update.
  (void)supprimer_arbre(*dossier);

  const auto installeur = telecharger_lanceur(*maj, *dossier);
  if (!installeur) return echec(installeur.error());
  // Saved files carry no execute permission here, unlike on Windows, where
  // any program file starts; without it the start fails and says why.
  (void)ajouter_droits(*installeur, std::filesystem::perms::owner_exec);
  const std::vector<std::string> arguments(ARGUMENTS_INSTALLEUR_LANCEUR.begin(),
                                           ARGUMENTS_INSTALLEUR_LANCEUR.end());
  // The handle is dropped at once: the installer is never waited for.
  const auto processus = Processus::demarrer(*installeur, arguments);
  if (!processus) return echec(choisir(MSG_MAJ_NE_DEMARRE_PAS, texte_erreur(processus.error())));

  try {
    std::thread(quitter_apres_delai, hote).detach();
  } catch (const std::system_error&) {
    // The installer already runs and expects the launcher to close: end it
    // from this worker instead.
    quitter_apres_delai(std::move(hote));
  }
  return {};
}

void quitter_apres_delai(Poignee hote) {
  std::this_thread::sleep_for(DELAI_AVANT_SORTIE);
  if (hote->demander_sortie(CODE_SORTIE_MISE_A_JOUR)) return;
  hote->nettoyer_avant_sortie();
  std::fflush(nullptr);
  std::_Exit(CODE_SORTIE_MISE_A_JOUR);
}

}  // namespace lanceur
