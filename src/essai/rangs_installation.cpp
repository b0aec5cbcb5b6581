// Rows etat, apercu, installer and reparer: the installation engine's state
// records, install and repair. No launched game exists in this mode, so the
// state queries are told that none runs; their own process scan still applies.
#include "essai/sous_commandes.h"
#include "installation/etat.h"
#include "installation/installation.h"

namespace lanceur {

void ajouter_rangs_installation(TableSousCommandes& table) {
  table.push_back(
      {"etat", ParametreSousCommande::aucun, [](const EntreeSousCommande& e) -> Resultat<std::string> {
         const Resultat<EtatJeu> etat = calculer_etat(e.contexte, false);
         if (!etat) return echec(etat.error());
         return serialiser_etat(*etat);
       }});
  table.push_back(
      {"apercu", ParametreSousCommande::aucun, [](const EntreeSousCommande& e) -> Resultat<std::string> {
         return serialiser_apercu(calculer_apercu(e.contexte.dossier_jeu, false));
       }});
  table.push_back({"installer", ParametreSousCommande::aucun,
                   [](const EntreeSousCommande& e) { return installer_jeu(e.contexte, e.suivi, false); }});
  table.push_back({"reparer", ParametreSousCommande::aucun,
                   [](const EntreeSousCommande& e) { return installer_jeu(e.contexte, e.suivi, true); }});
}

}  // namespace lanceur
