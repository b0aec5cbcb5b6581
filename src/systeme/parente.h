// Where two folders stand to each other, whatever paths reach them: one
// folder may be reached through a link, a bind mount or a drive letter mapped
// onto it, so path texts alone can't tell the same folder or one inside
// another.
#pragma once

#include <cstdint>
#include <filesystem>

namespace lanceur {

enum class Parente : std::uint8_t {
  Aucune,    // neither holds the other (or the system can't tell)
  Meme,      // one folder
  Dedans,    // `chemin` lies inside `dossier`
  Contient,  // `chemin` holds `dossier`
};

// How `chemin`, which need not exist yet, stands to the existing folder
// `dossier`. First by their comparison keys (cle_chemin: equal keys, or one
// key followed by the system's separator starting the other), then by the
// identity of the folders: `chemin` is `dossier` when both are one folder; it
// lies inside when its nearest existing folder, or a folder holding that one,
// is `dossier` or a folder of `dossier`'s tree; it holds `dossier` the other
// way round. The trees are walked on their own volume, never through a link,
// and only so far.
Parente situer_dossier(const std::filesystem::path& chemin, const std::filesystem::path& dossier);

// Whether the nearest existing folders of `a` and `b` (links followed) lie on
// one mount or volume (montage_fichier), so a rename from one to the other
// can work; also when neither can be read, as a rename then decides.
bool meme_volume(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace lanceur
