#include "main/application_fenetre.h"

#include <cstdio>
#include <string>
#include <utility>

#include "fenetre/coquille.h"
#include "main/configuration_lanceur.h"
#include "main/hote/hote.h"
#include "main/hote_fenetre.h"

namespace lanceur {

namespace {

int arreter(const std::string& raison) {
  std::fprintf(stderr, "le lanceur n'a pas pu démarrer: %s\n", raison.c_str());
  std::fflush(stderr);
  return CODE_CONSTRUCTION_IMPOSSIBLE;
}

}  // namespace

int executer_application_fenetre() {
  const auto coquille = charger_coquille();
  if (!coquille) return arreter(coquille.error());
  return executer_application_fenetre(**coquille, configuration_lanceur());
}

int executer_application_fenetre(const Coquille& coquille, ConfigurationApplication configuration) {
  // The shell's folder picker needs no registration of its own; the states
  // and the handler are in place before the build, so the page's first
  // command finds them.
  ConstructeurApplication constructeur;
  constructeur.gerer<EnCours>().gerer<JeuLance>().gestionnaire(gerer_invocation);
  auto application = constructeur.construire(coquille, std::move(configuration));
  if (!application) return arreter(application.error());
  return application->executer();
}

}  // namespace lanceur
