// Carrying out a confirmed move: one rename on one volume, otherwise a copy
// hashed while written, re-read and verified. Until the copy is verified and
// the setting names it, the game stays where it was and keeps working.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "dossiers/contexte.h"
#include "main/services/langue.h"
#include "main/services/progression.h"
#include "main/services/resultat.h"

namespace lanceur {

// Read buffer of the copy and capacity of the buffer in front of each target.
inline constexpr std::size_t TAMPON_COPIE = 1'048'576;

// One copied file, kept until the check.
struct FichierCopie {
  std::filesystem::path relatif;
  std::string empreinte;  // SHA-256 of the bytes read from the source
};

inline constexpr Paire MSG_FERMER_AVANT_DEPLACER{"Close the game before moving it.",
                                                 "Ferme le jeu avant de le déplacer."};
inline constexpr Paire MSG_JEU_DEPLACE{"The game is now in {}.", "Le jeu est maintenant dans {}."};

// Moves the game into the game folder made from `parent`. `copie_forcee`
// copies even on one volume. The success text names the new folder.
Resultat<std::string> deplacer_jeu(const ContexteDossiers& contexte, const std::filesystem::path& parent,
                                   bool copie_forcee, SuiviProgression& suivi);

// The block callback of the check: adds `octets` to `compteur` and reports
// "verification-copie" compteur / total, not forced.
void progresser_verification(std::uint64_t& compteur, SuiviProgression& suivi, std::uint64_t total,
                             std::uint64_t octets);

std::string message_copie_impossible(const std::error_code& erreur);

}  // namespace lanceur
