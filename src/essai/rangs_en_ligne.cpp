// Rows serveur, lanceur and lanceur-telecharger: the multiplayer status, the
// launcher's version check and the download of a newer launcher.
#include "essai/sous_commandes.h"

namespace lanceur {

void ajouter_rangs_en_ligne(TableSousCommandes&) {}

}  // namespace lanceur
