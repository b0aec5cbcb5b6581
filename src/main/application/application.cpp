/*
 * Finds the window named "main" and tells whether the started game still runs, under the lock
 * lancer_jeu takes to replace the process.
 */
#include "main/application/application.h"

namespace lanceur {

std::shared_ptr<Fenetre> fenetre_principale(Application& application) { return application.fenetre("main"); }

bool verifier_jeu_lance(Application& application) {
  JeuLance& jeu = application.jeu_lance();
  const std::lock_guard verrou(jeu.verrou);
  return jeu.processus && jeu.processus->en_vie();
}

}  // namespace lanceur
