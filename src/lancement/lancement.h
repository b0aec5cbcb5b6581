// Starting the installed game: the Microsoft runtime installer first when the
// system folder lacks one of its libraries, then the game's program in the
// game folder, kept in JeuLance, and the launcher window minimised.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "main/hote/hote.h"
#include "main/services/resultat.h"

namespace lanceur {

inline constexpr std::array<std::string_view, 3> BIBLIOTHEQUES_RUNTIME{"vcruntime140.dll",
                                                                       "vcruntime140_1.dll", "msvcp140.dll"};

// `SystemRoot` (unchanged, even empty) or "C:\Windows" when it is absent or
// not valid UTF-8, joined with "System32".
std::filesystem::path dossier_systeme();

// The runtime installer inside the game folder.
std::filesystem::path installeur_runtime(const std::filesystem::path& dossier_jeu);

// When one of BIBLIOTHEQUES_RUNTIME is missing from the system folder (a file
// or a folder of that name counts, links followed) and the game folder holds
// the runtime installer as a file, runs it with "/install /quiet /norestart"
// and waits for it without a time limit. Every outcome is ignored.
void installer_bibliotheques_runtime(const std::filesystem::path& dossier_jeu);

// The body of `lancer`. Every call starts a new process; the previous one is
// left running and no longer followed.
Resultat<void> lancer_jeu(Hote& application);

}  // namespace lanceur
