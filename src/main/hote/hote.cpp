/*
 * Finds the launcher's window and tells whether its game still runs.
 */
#include "main/hote/hote.h"

namespace lanceur {

std::shared_ptr<FenetreHote> fenetre_principale(Hote& application) { return application.fenetre("main"); }

bool verifier_jeu_lance(Hote& application) {
  JeuLance& jeu = application.jeu_lance();
  // Held across both reads, so the record can't be swapped between them.
  const std::lock_guard verrou(jeu.verrou);
  return jeu.processus && jeu.processus->en_vie();
}

}  // namespace lanceur
