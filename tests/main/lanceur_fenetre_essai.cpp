// The launcher's window application with a test page that sends `lancer` as
// soon as it loads; everything else is the launcher's own configuration.
#include <cstdio>
#include <utility>

#include "fenetre/coquille.h"
#include "integres/fichiers_page_lancer.h"
#include "main/application_fenetre.h"
#include "main/configuration_lanceur.h"

int main() {
  auto configuration = lanceur::configuration_lanceur();
  configuration.fichiers = lanceur::fichiers_page_lancer();
  // The shell's module of the build, which is not beside this program.
  const auto coquille = lanceur::charger_coquille(MODULE_FENETRE);
  if (!coquille) {
    std::fprintf(stderr, "%s\n", coquille.error().c_str());
    return lanceur::CODE_CONSTRUCTION_IMPOSSIBLE;
  }
  return lanceur::executer_application_fenetre(**coquille, std::move(configuration));
}
