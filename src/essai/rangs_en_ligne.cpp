// Rows serveur, lanceur and lanceur-telecharger: the multiplayer status, the
// launcher's version check and the download of a newer launcher.
#include "essai/sous_commandes.h"
#include "main/services/chemin_texte.h"
#include "mise_a_jour/telechargement_lanceur.h"
#include "mise_a_jour/version_lanceur.h"
#include "nouvelles/etat_serveur.h"

namespace lanceur {

// Adds the online subcommands to the caller's table; both launcher rows start from
// chercher_mise_a_jour_lanceur, and the download goes on only when that returns an update.
void ajouter_rangs_en_ligne(TableSousCommandes& table) {
  table.push_back(
      {"serveur", ParametreSousCommande::aucun, [](const EntreeSousCommande&) -> Resultat<std::string> {
         return ecrire_etat_serveur(lire_etat_serveur());
       }});
  table.push_back({"lanceur", ParametreSousCommande::facultatif,
                   [](const EntreeSousCommande& e) -> Resultat<std::string> {
                     // A version given as parameter replaces the built-in one, so the check can be
                     // run as if from another release.
                     const std::string actuelle = e.parametre.value_or(std::string(VERSION_LANCEUR));
                     const auto maj = chercher_mise_a_jour_lanceur(actuelle);
                     // No update is a successful answer here: the run prints "OK" and exits with
                     // 0.
                     if (!maj) return "pas de mise à jour (lanceur " + actuelle + ")";
                     return "mise à jour disponible " + ecrire_mise_a_jour_lanceur(*maj);
                   }});
  table.push_back({"lanceur-telecharger", ParametreSousCommande::requis,
                   [](const EntreeSousCommande& e) -> Resultat<std::string> {
                     const auto maj = chercher_mise_a_jour_lanceur(VERSION_LANCEUR);
                     // With nothing to download the subcommand can't do its work, so the same
                     // empty result is an error here and the exit code is 1.
                     if (!maj) return echec("pas de mise à jour à télécharger");
                     const auto chemin = telecharger_lanceur(*maj, chemin_depuis_texte(*e.parametre));
                     if (!chemin) return echec(chemin.error());
                     return "vérifié : " + texte_chemin(*chemin);
                   }});
}

}  // namespace lanceur
