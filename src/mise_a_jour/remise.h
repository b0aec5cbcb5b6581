// Handing over to the newer launcher: the record checked once more, its
// installer downloaded into the per-user temporary folder and verified,
// started with "/P", "/UPDATE", "/R", then the application asked to end with
// exit code 0 a short moment after the command has answered.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "main/hote/hote.h"
#include "main/services/resultat.h"

namespace lanceur {

inline constexpr std::string_view DOSSIER_MISE_A_JOUR = "nuvolane-lanceur-maj";
inline constexpr std::array<std::string_view, 3> ARGUMENTS_INSTALLEUR_LANCEUR{"/P", "/UPDATE", "/R"};
inline constexpr std::chrono::milliseconds DELAI_AVANT_SORTIE{400};
inline constexpr int CODE_SORTIE_MISE_A_JOUR = 0;

// The per-user temporary folder joined with DOSSIER_MISE_A_JOUR.
Resultat<std::filesystem::path> dossier_mise_a_jour();

// The body of `lanceur_mettre_a_jour`. On success the installer runs on its
// own and a detached thread will ask the application to end.
Resultat<void> installer_mise_a_jour_lanceur(Poignee hote);

// Waits DELAI_AVANT_SORTIE, then asks the event loop to end; when the loop
// has already ended, cleans up and ends the process at once.
void quitter_apres_delai(Poignee hote);

}  // namespace lanceur
