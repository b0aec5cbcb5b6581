// Manifest paths ("/"-separated, relative to the game folder) turned into
// paths inside the game folder. Anything that could name a place outside the
// folder, or a different file than the one written, is refused.
#pragma once

#include <filesystem>
#include <string_view>

#include "main/services/resultat.h"

namespace lanceur {

// Refused: the empty text, a leading "/", any "\", ":" or NUL byte, and an
// empty, "." or ".." component. Otherwise `base` joined part by part.
Resultat<std::filesystem::path> joindre_chemin(const std::filesystem::path& base, std::string_view chemin);

}  // namespace lanceur
