// Which file a path names, links followed: two paths with equal identities
// are the same file, however their texts differ (letter case on a volume that
// ignores it, a linked folder, a hard link).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace lanceur {

struct IdentiteFichier {
  std::uint64_t volume = 0;
  std::uint64_t noeud = 0;

  bool operator==(const IdentiteFichier&) const = default;
};

struct HachageIdentite {
  std::size_t operator()(const IdentiteFichier& i) const {
    return std::hash<std::uint64_t>{}(i.noeud) ^ (std::hash<std::uint64_t>{}(i.volume) << 1);
  }
};

// Nothing when the path's metadata can't be read.
std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin);

// The identities of the folder `dossier` and of each folder holding it,
// nearest first, up the path the system resolves it to (links followed; on
// Windows a drive letter mapped onto a folder resolved where the system tells
// it). Empty when `dossier` can't be read.
std::vector<IdentiteFichier> identites_contenants(const std::filesystem::path& dossier);

// What a rename between two places checks: the mount a path lies on (the
// kernel's mount id, or the device where it gives none: two mounts of one
// file system differ) or, on Windows, the volume's serial number. Links
// followed; nothing when the path's metadata can't be read.
std::optional<std::uint64_t> montage_fichier(const std::filesystem::path& chemin);

}  // namespace lanceur
