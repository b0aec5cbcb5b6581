// Rows dossier, examiner, deplacer and desinstaller: the game folder's change,
// the move's plan and the move itself, the uninstall.
#include "essai/sous_commandes.h"

namespace lanceur {

void ajouter_rangs_dossiers(TableSousCommandes&) {}

}  // namespace lanceur
