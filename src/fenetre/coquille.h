// The window shell's module, found beside the running program and loaded
// only when a window is to open, so runs without a window never map the
// toolkit. The module exports one C function, COQUILLE_POINT_ENTREE, that
// returns its `Coquille`, alive for the whole process.
#pragma once

#include <filesystem>

#include "fenetre/constructeur.h"
#include "main/services/resultat.h"

namespace lanceur {

inline constexpr const char* COQUILLE_POINT_ENTREE = "lanceur_coquille_fenetre";
using FonctionCoquille = const Coquille*();

// The module at `module`, or "the window module can't be loaded (...)" with
// the system's reason.
Resultat<const Coquille*> charger_coquille(const std::filesystem::path& module);
// The module beside the running program's own file, under the name the
// build gives it; never searched for elsewhere.
Resultat<const Coquille*> charger_coquille();

}  // namespace lanceur
