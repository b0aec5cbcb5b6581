/*
 * Turns a picker request into text for the page; the folder context supplies only the starting
 * place, yet an error in loading it ends the call before any dialog appears.
 */
#include "main/choix_dossier.h"

#include "dossiers/contexte.h"
#include "main/services/chemin_texte.h"
#include "systeme/chemins.h"
#include "systeme/faits.h"

namespace lanceur {

Resultat<std::optional<std::string>> choisir_dossier(Hote& application, const std::string& titre) {
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  DemandeChoixDossier demande;
  demande.titre = titre;
  demande.proprietaire = fenetre_principale(application);
  demande.depart = ancetre_existant(chemin_parent(contexte->dossier_jeu));
  const auto choix = application.choisir_dossier(demande);
  // A cancel is a success holding an empty optional, kept apart from the error returned above.
  if (!choix) return std::optional<std::string>();
  return std::optional<std::string>(texte_chemin(*choix));
}

}  // namespace lanceur
