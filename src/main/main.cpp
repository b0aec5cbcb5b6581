// Program entry: the test command line when the switch is there, else the
// window application.
#include <cstdio>
#include <string>
#include <vector>

#include "essai/essai.h"
#include "main/entree.h"
#include "systeme/sortie_standard.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  if (const auto essai = lanceur::arguments_essai(arguments)) {
    lanceur::proteger_sortie_standard();
    const int code = lanceur::executer_essai(*essai);
    std::fflush(stdout);
    return code;
  }
  // The window application is not part of this build yet.
  std::fputs("lanceur : fenêtre indisponible dans cette version, utiliser --essai\n", stderr);
  return 0;
}
