// What a folder is before the launcher writes into it or deletes it, the game
// folder made from a parent the player picked, and the write probe.
#pragma once

#include <cstdint>
#include <filesystem>

#include "main/services/langue.h"
#include "main/services/resultat.h"

namespace lanceur {

enum class GenreDossier : std::uint8_t {
  Absent = 0,        // nothing at the path
  Vide = 1,          // an empty real directory
  Marque = 2,        // a real directory holding the marker
  CopieEnCours = 3,  // a real directory holding the unfinished-copy marker
  Autre = 4,         // a file, a link, an unlistable or a foreign folder
};

inline constexpr std::string_view NOM_DOSSIER_JEU = "Cloudmere";
inline constexpr std::string_view NOM_SOUS_DOSSIER_JEU = "Jeu";

inline constexpr Paire MSG_DOSSIER_OCCUPE{
    "There is already a \u201c{}\u201d folder with other files in it. Choose another place.",
    "Il y a déjà un dossier « {} » avec d'autres fichiers dedans. Choisis un autre endroit."};

GenreDossier classer_dossier(const std::filesystem::path& chemin);

// The game folder to use inside `parent`: the parent itself when it holds the
// marker, else parent/Cloudmere (parent/Cloudmere/Jeu when that is the
// launcher's own folder). MSG_DOSSIER_INTROUVABLE for a parent that is not an
// existing absolute directory.
Resultat<std::filesystem::path> dossier_du_jeu_dans(const std::filesystem::path& parent);

// Creates and deletes ".lanceur-essai-<pid>" in ancetre_existant(chemin).
bool peut_ecrire(const std::filesystem::path& chemin);

std::string message_sans_droit_ecriture();

}  // namespace lanceur
