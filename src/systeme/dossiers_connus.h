// Well-known places of the running process and user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "main/services/resultat.h"

namespace lanceur {

// $XDG_DATA_HOME, else ~/.local/share: the per-user data folder that holds
// one folder per application identifier.
Resultat<std::filesystem::path> dossier_donnees_utilisateur();

// $XDG_RUNTIME_DIR, else $XDG_CACHE_HOME, else ~/.cache: a per-user folder,
// never one shared with other users.
Resultat<std::filesystem::path> dossier_temporaire_utilisateur();

// The running program's own file, when the system tells it.
std::optional<std::filesystem::path> chemin_executable();

std::uint32_t id_processus();

// The file manager, to start with a folder as its one argument: on Windows
// explorer.exe of the Windows folder, by its full path, so that no program of
// that name in the launcher's or the working folder is ever started;
// "xdg-open" here, found in PATH.
std::filesystem::path programme_gestionnaire_fichiers();

}  // namespace lanceur
