// Removal of the piece cache at the end of an install. Its files go first,
// their space given back by `liberation`'s threads: each deletion of a piece
// that has reached the disk waits for the device, and waiting on several at
// once takes a fraction of the time. Then the folder, whatever is left in
// it. Errors are ignored: a leftover cache only costs space.
#pragma once

#include <filesystem>

#include "systeme/liberation_differee.h"

namespace lanceur {

void effacer_cache(const std::filesystem::path& dossier_telechargement, LiberationDifferee& liberation);

}  // namespace lanceur
