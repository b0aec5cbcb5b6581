// Program entry: the test command line when the switch is there, else the
// window application.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "essai/essai.h"
#include "installation/adresse_serveur.h"
#include "main/application_fenetre.h"
#include "main/entree.h"
#include "systeme/arguments.h"
#include "systeme/memoire.h"
#include "systeme/sortie_standard.h"

int main(int argc, char** argv) {
  lanceur::partager_un_seul_tas();
  const std::vector<std::string> arguments = lanceur::arguments_programme(argc, argv);
  if (const auto essai = lanceur::arguments_essai(arguments)) {
    lanceur::proteger_sortie_standard();
    const int code = lanceur::executer_essai(*essai);
    std::fflush(stdout);
    return code;
  }
#ifdef LANCEUR_ADRESSE_DEMO
  // The demonstration build's window talks to the local demonstration
  // server; its test command line keeps the release behaviour.
  lanceur::ADRESSE_SERVEUR.definir(LANCEUR_ADRESSE_DEMO);
#endif
  const int code = lanceur::executer_application_fenetre();
  // Commands still running on their threads are cut off where they stand:
  // no static clean-up may run under them.
  std::fflush(nullptr);
  std::_Exit(code);
}
