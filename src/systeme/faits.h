// Facts about the machine that the folder operations and the install engine
// rest on. Each call asks the system afresh; none of them fails: no value or
// false is the answer when the system can't tell.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lanceur {

// The path itself or its nearest parent that exists and is a directory, links
// followed (and is not itself a symbolic link). Nothing when the walk runs out
// (a relative path ends at the empty path, which never exists).
std::optional<std::filesystem::path> ancetre_existant(const std::filesystem::path& chemin);

// Bytes available to the calling user on the volume of ancetre_existant.
std::optional<std::uint64_t> espace_libre(const std::filesystem::path& chemin);

// The mount point holding ancetre_existant, as text. Two paths are on one
// volume when neither has a root or both roots are equal texts. (Whether a
// move renames or copies is asked of meme_volume, which, like the rename,
// tells two mounts of one file system apart.)
std::optional<std::string> racine_volume(const std::filesystem::path& chemin);

// Whether a running process's program lies inside the game folder.
bool jeu_en_marche(const std::filesystem::path& dossier_jeu);

// The comparison key of a path: its text with every trailing "/" removed
// (separators and case kept: names are case-sensitive here). Equal keys are
// the same folder; A lies inside B when A's key starts with B's key + "/".
std::string cle_chemin(const std::filesystem::path& chemin);

}  // namespace lanceur
