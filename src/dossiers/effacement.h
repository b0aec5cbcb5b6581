// Safe deletion of a game folder and the uninstall built on it. Only a folder
// the launcher made passes the safety check, so a wrong setting can never
// wipe the player's own files. The marker is deleted last: a deletion that
// stops half-way leaves a folder a later attempt may still delete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "main/services/langue.h"
#include "main/services/resultat.h"

namespace lanceur {

inline constexpr Paire MSG_DOSSIER_JEU_INTROUVABLE{"The game folder can't be found.",
                                                   "Le dossier du jeu est introuvable."};
inline constexpr Paire MSG_FERMER_AVANT_DESINSTALLER{"Close the game before uninstalling it.",
                                                     "Ferme le jeu avant de le désinstaller."};

// Passes a real directory (not a link) that has a parent, holds the marker and
// whose last component is "Cloudmere", "Nuvolane" or "jeu" in any case.
Resultat<void> verifier_avant_effacement(const std::filesystem::path& dossier);

// The safety check, then every entry (links removed without being followed),
// the marker, and the folder itself. Stops at the first failure.
Resultat<void> effacer_dossier_jeu(const std::filesystem::path& dossier);

std::string message_effacement_impossible(const std::error_code& erreur);

// Deletes an unfinished copy: every entry but the copy marker, then the copy
// marker, then the folder. A deletion that stops half-way leaves a folder
// that is still an unfinished copy, never one of "other files". No safety
// check: the caller has classed the folder. The system's error on failure.
std::error_code effacer_copie_en_cours(const std::filesystem::path& dossier);

// Refuses while the game runs from the folder; the bytes freed on success.
// "config.json" is left as it is.
Resultat<std::uint64_t> desinstaller_jeu(const std::filesystem::path& dossier_jeu);

}  // namespace lanceur
