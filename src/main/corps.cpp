/*
 * Runs the folder commands by loading a context from the data folder, then passing it, or just its
 * game folder, to the operation. An error at any step returns at once, so the later steps don't
 * run. The state and preview bodies pass the running check on as a value, while the move and the
 * uninstall stop on it.
 */
#include "main/corps.h"

#include <filesystem>

#include "dossiers/changement.h"
#include "dossiers/contexte.h"
#include "dossiers/deplacement.h"
#include "dossiers/effacement.h"
#include "main/progression_page.h"
#include "main/services/chemin_texte.h"
#include "main/services/progression.h"

namespace lanceur {

Resultat<EtatJeu> corps_etat(Hote& application) {
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  return calculer_etat(*contexte, verifier_jeu_lance(application));
}

Resultat<Apercu> corps_apercu(Hote& application) {
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  return calculer_apercu(contexte->dossier_jeu, verifier_jeu_lance(application));
}

Resultat<void> corps_regler_dossier(Hote& application, const std::optional<std::string>& parent) {
  const auto donnees = application.dossier_donnees_application();
  if (!donnees) return echec(donnees.error());
  std::optional<std::filesystem::path> chemin;
  // No parent leaves the optional empty; an empty text still fills it, so the two reach the folder
  // change as different requests.
  if (parent) chemin = chemin_depuis_texte(*parent);
  const auto contexte = changer_dossier_jeu(*donnees, chemin);
  // The new context is checked for an error and then dropped; the next command loads its own.
  if (!contexte) return echec(contexte.error());
  return {};
}

Resultat<PlanDeplacement> corps_examiner_deplacement(Hote& application, const std::string& parent) {
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  return planifier_deplacement(*contexte, chemin_depuis_texte(parent));
}

Resultat<std::string> corps_deplacer(Hote& application, const std::string& parent) {
  // Checked before the context loads, so a running game is the error reported even when the
  // context would fail too.
  if (verifier_jeu_lance(application)) return echec(choisir(MSG_FERMER_AVANT_DEPLACER));
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  // The callback inside holds a plain reference to `application`; as a local, the sink ends before
  // that reference can.
  SuiviProgression suivi(emettre_progression(application));
  return deplacer_jeu(*contexte, chemin_depuis_texte(parent), false, suivi);
}

Resultat<std::uint64_t> corps_desinstaller(Hote& application) {
  if (verifier_jeu_lance(application)) return echec(choisir(MSG_FERMER_AVANT_DESINSTALLER));
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  return desinstaller_jeu(contexte->dossier_jeu);
}

}  // namespace lanceur
