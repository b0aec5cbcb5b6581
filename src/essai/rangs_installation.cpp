// Rows etat, apercu, installer and reparer: the installation engine's state
// records, install and repair.
#include "essai/sous_commandes.h"

namespace lanceur {

void ajouter_rangs_installation(TableSousCommandes&) {}

}  // namespace lanceur
