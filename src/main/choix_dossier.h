// The body of `choisir_dossier`: the native folder picker, owned by the
// launcher window when it is found, opened on the nearest existing folder
// above the game folder (never the game folder itself).
#pragma once

#include <optional>
#include <string>

#include "main/hote/hote.h"
#include "main/services/resultat.h"

namespace lanceur {

// The chosen folder as text (invalid UTF-8 shown as U+FFFD), or nothing when
// the player cancels. Fails only when the folder context can't be loaded.
Resultat<std::optional<std::string>> choisir_dossier(Hote& application, const std::string& titre);

}  // namespace lanceur
