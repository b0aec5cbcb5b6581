#include "main/application_fenetre.h"

#include <cstdio>
#include <utility>

#include "fenetre/configuration_lanceur.h"
#include "fenetre/constructeur.h"
#include "main/hote/hote.h"
#include "main/hote_fenetre.h"

namespace lanceur {

int executer_application_fenetre() { return executer_application_fenetre(configuration_lanceur()); }

int executer_application_fenetre(ConfigurationApplication configuration) {
  // The shell's folder picker needs no registration of its own; the states
  // and the handler are in place before the build, so the page's first
  // command finds them.
  ConstructeurApplication constructeur;
  constructeur.gerer<EnCours>().gerer<JeuLance>().gestionnaire(gerer_invocation);
  auto application = constructeur.construire(std::move(configuration));
  if (!application) {
    std::fprintf(stderr, "le lanceur n'a pas pu démarrer: %s\n", application.error().c_str());
    std::fflush(stderr);
    return CODE_CONSTRUCTION_IMPOSSIBLE;
  }
  return application->executer();
}

}  // namespace lanceur
