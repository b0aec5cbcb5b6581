// Rows dossier, examiner, deplacer and desinstaller: the game folder's change,
// the move's plan and the move itself, the uninstall.
#include <optional>

#include "dossiers/changement.h"
#include "dossiers/deplacement.h"
#include "dossiers/effacement.h"
#include "dossiers/plan_deplacement.h"
#include "essai/sous_commandes.h"
#include "main/services/chemin_texte.h"
#include "main/services/taille.h"

namespace lanceur {

namespace fs = std::filesystem;

// Adds the game folder subcommands to the caller's table, each as a name, a parameter rule and a
// lambda that keeps no state and returns the text printed after "OK" or the error printed after
// "ERREUR". lancer_sous_commande checks the rule before it calls the lambda, which is why the rows
// marked requis dereference e.parametre untested.
void ajouter_rangs_dossiers(TableSousCommandes& table) {
  table.push_back(
      {"dossier", ParametreSousCommande::requis, [](const EntreeSousCommande& e) -> Resultat<std::string> {
         std::optional<fs::path> parent;
         // Only the exact text "defaut" leaves `parent` empty; "Defaut" is taken as a path.
         if (*e.parametre != "defaut") parent = chemin_depuis_texte(*e.parametre);
         auto contexte = changer_dossier_jeu(e.dossier, parent);
         if (!contexte) return std::unexpected(contexte.error());
         return texte_chemin(contexte->dossier_jeu);
       }});
  table.push_back(
      {"examiner", ParametreSousCommande::requis, [](const EntreeSousCommande& e) -> Resultat<std::string> {
         // The parameter isn't made absolute as the data folder is: dossier_du_jeu_dans refuses a
         // relative parent.
         auto plan = planifier_deplacement(e.contexte, chemin_depuis_texte(*e.parametre));
         if (!plan) return std::unexpected(plan.error());
         return ecrire_plan_deplacement(*plan);
       }});
  table.push_back({"deplacer", ParametreSousCommande::requis, [](const EntreeSousCommande& e) {
                     return deplacer_jeu(e.contexte, chemin_depuis_texte(*e.parametre), option_copie(e),
                                         e.suivi);
                   }});
  table.push_back({"desinstaller", ParametreSousCommande::aucun,
                   [](const EntreeSousCommande& e) -> Resultat<std::string> {
                     // The size is measured before the deletion, so this is what the folder held.
                     auto libere = desinstaller_jeu(e.contexte.dossier_jeu);
                     if (!libere) return std::unexpected(libere.error());
                     return formater_taille(*libere) + " libérés";
                   }});
}

}  // namespace lanceur
