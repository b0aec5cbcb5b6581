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
inline constexpr Paire MSG_ANCIENNE_COPIE{"An old copy can't be deleted ({}).",
                                          "Une ancienne copie ne peut pas être effacée ({})."};
inline constexpr Paire MSG_JEU_DEPLACE{"The game is now in {}.", "Le jeu est maintenant dans {}."};
inline constexpr Paire MSG_DEPLACEMENT_IMPOSSIBLE{
    "The game couldn't be moved ({}). If the game or one of its folders is open, close it and try again.",
    "Le jeu n'a pas pu être déplacé ({}). Si le jeu ou un de ses dossiers est ouvert, ferme-le puis "
    "réessaie."};
inline constexpr Paire MSG_CREATION_IMPOSSIBLE{"The new folder can't be created ({}).",
                                               "Le nouveau dossier ne peut pas être créé ({})."};
inline constexpr Paire MSG_ECRITURE_IMPOSSIBLE{"The new folder can't be written to ({}).",
                                               "Le nouveau dossier n'accepte pas d'écriture ({})."};
inline constexpr Paire MSG_LECTURE_IMPOSSIBLE{"\u201c{}\u201d can't be read: {}.",
                                              "« {} » ne peut pas être lu : {}."};
inline constexpr Paire MSG_COPIE_IMPOSSIBLE{"Copy failed ({}).", "Copie impossible ({})."};
inline constexpr Paire MSG_COPIE_ABIMEE{"The copy of \u201c{}\u201d is damaged.",
                                        "La copie de « {} » est abîmée."};
inline constexpr Paire MSG_JEU_RESTE{"{} The game stayed where it was.",
                                     "{} Le jeu est resté à son ancienne place."};
inline constexpr Paire MSG_ANCIEN_DOSSIER_RESTE{
    "The game is now in {}. The old folder couldn't be fully deleted: you can delete \u201c{}\u201d "
    "yourself.",
    "Le jeu est maintenant dans {}. L'ancien dossier n'a pas pu être effacé en entier : tu peux supprimer "
    "« {} » toi-même."};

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
