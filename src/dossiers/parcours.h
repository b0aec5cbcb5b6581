// Walks over a game folder: its size and the list of files a move copies.
// Links, folders where another volume is mounted and special files (pipes,
// sockets, devices) are never entered, counted or listed; kinds and sizes
// come from the listing itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "main/services/resultat.h"

namespace lanceur {

struct FichierACopier {
  std::filesystem::path relatif;  // relative to the game folder
  std::uint64_t taille = 0;

  bool operator==(const FichierACopier&) const = default;
};

// The total length of the contents; 0 for a folder that can't be listed.
std::uint64_t taille_dossier(const std::filesystem::path& dossier);

// Appends every file below `dossier` to `liste`, depth first in listing
// order, with paths relative to `racine`. The piece cache and the copy
// marker at the top of `racine` are skipped. Any listing
// failure ends the whole walk with MSG_DOSSIER_JEU_ILLISIBLE.
Resultat<void> lister_fichiers(const std::filesystem::path& racine, const std::filesystem::path& dossier,
                               std::vector<FichierACopier>& liste);

}  // namespace lanceur
