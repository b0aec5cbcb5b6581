// Removal of the piece cache at the end of an install. Its files go first,
// several at a time: on a disk still writing back the pieces stored moments
// before, each deletion may wait for that writeback, and waiting on several
// at once takes a fraction of the time. Then the folder, whatever is left in
// it. Errors are ignored: a leftover cache only costs space.
#pragma once

#include <filesystem>

namespace lanceur {

inline constexpr int EFFACEURS_CACHE = 8;

void effacer_cache(const std::filesystem::path& dossier_telechargement);

}  // namespace lanceur
