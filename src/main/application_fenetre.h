// The window half of the program entry: the window shell loaded, the shared
// state and the command handler registered, the application built from the
// launcher's configuration, and its event loop run until the window closes
// or the self-update asks it to end.
#pragma once

#include "fenetre/configuration.h"
#include "fenetre/constructeur.h"

namespace lanceur {

inline constexpr int CODE_CONSTRUCTION_IMPOSSIBLE = 101;

// The loop's exit code (0 when the window closes), or 101 after writing
// "le lanceur n'a pas pu démarrer" and the shell's description to standard
// error when the application can't be built.
int executer_application_fenetre(const Coquille& coquille, ConfigurationApplication configuration);
// With the shell's module beside the program and the launcher's own
// configuration; a module that can't be loaded also ends with 101.
int executer_application_fenetre();

}  // namespace lanceur
