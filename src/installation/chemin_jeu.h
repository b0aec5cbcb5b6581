// Manifest paths ("/"-separated, relative to the game folder) turned into
// paths inside the game folder. Anything that could name a place outside the
// folder, or a different file than the one written, is refused.
#pragma once

#include <filesystem>
#include <string_view>

#include "main/services/langue.h"
#include "main/services/resultat.h"

namespace lanceur {

inline constexpr Paire MSG_CHEMIN_REFUSE{"path refused: {}", "chemin refusé : {}"};

// Refused: the empty text, a leading "/", any "\", ":" or NUL byte, an
// empty, "." or ".." component, a component the system takes for a device
// (est_nom_de_peripherique), and a first component that names one of the
// launcher's own entries at the top of the game folder (the piece cache, the
// installed-manifest copy and its temporary, the two markers), compared by
// the platform's path key. Otherwise `base` joined part by part.
Resultat<std::filesystem::path> joindre_chemin(const std::filesystem::path& base, std::string_view chemin);

// Where a game file is rebuilt before it is swapped in: "<name>.nouveau"
// beside it.
std::filesystem::path chemin_temporaire(const std::filesystem::path& chemin);

}  // namespace lanceur
