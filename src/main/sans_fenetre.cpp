// The window half of the entry in a build without a window shell (the
// Windows build: no WebView2 can be reached from it). The program then ends
// as it does when the window can't be built.
#include <cstdio>

#include "main/application_fenetre.h"

namespace lanceur {

int executer_application_fenetre() {
  std::fprintf(stderr, "le lanceur n'a pas pu démarrer: %s\n", "this build has no window shell");
  std::fflush(stderr);
  return CODE_CONSTRUCTION_IMPOSSIBLE;
}

}  // namespace lanceur
