// The path kind shared by the folder operations' checks on markers.
#pragma once

#include <filesystem>

#include "systeme/entrees.h"

namespace lanceur {

// A regular file once links are followed. What counts as a marker or an
// installed-manifest copy.
inline bool est_fichier_lien_suivi(const std::filesystem::path& chemin) {
  return est_genre(chemin, GenreEntree::Fichier, true);
}

}  // namespace lanceur
