// The body of `installer`, the one command that reaches the install engine.
#include "dossiers/contexte.h"
#include "installation/installation.h"
#include "main/corps.h"
#include "main/progression_page.h"
#include "main/services/progression.h"

namespace lanceur {

Resultat<std::string> corps_installer(Hote& application, bool reparer) {
  if (verifier_jeu_lance(application)) return echec(choisir(MSG_FERMER_LE_JEU));
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  SuiviProgression suivi(emettre_progression(application));
  return installer_jeu(*contexte, suivi, reparer);
}

}  // namespace lanceur
