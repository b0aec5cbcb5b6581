// The launcher's window application with a test page that sends `lancer` as
// soon as it loads; everything else is the launcher's own configuration.
#include <utility>

#include "fenetre/configuration_lanceur.h"
#include "integres/fichiers_page_lancer.h"
#include "main/application_fenetre.h"

int main() {
  auto configuration = lanceur::configuration_lanceur();
  configuration.fichiers = lanceur::fichiers_page_lancer();
  return lanceur::executer_application_fenetre(std::move(configuration));
}
