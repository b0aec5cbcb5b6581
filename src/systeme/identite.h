// Which file a path names, links followed: two paths with equal identities
// are the same file, however their texts differ (letter case on a volume that
// ignores it, a linked folder, a hard link).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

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

}  // namespace lanceur
