// The game's publication records. Field order is the declaration order: the
// key order of the written form and the element order of the array form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lanceur {

// "version.json" under the server base.
struct VersionServeur {
  std::string version;
  std::string manifeste;  // the manifest's name relative to the base

  bool operator==(const VersionServeur&) const = default;
};

// One piece of a file: SHA-256 of its decompressed bytes, decompressed size,
// compressed size on the server.
struct Morceau {
  std::string h;
  std::uint64_t t = 0;
  std::uint64_t z = 0;

  bool operator==(const Morceau&) const = default;
};

struct Fichier {
  std::string chemin;  // relative to the game folder, "/" between components
  std::uint64_t taille = 0;
  std::string sha256;
  std::vector<Morceau> morceaux;  // the file is their concatenation, in order

  bool operator==(const Fichier&) const = default;
};

struct Manifeste {
  std::string jeu;
  std::string version;
  std::string date;
  std::string executable;
  std::vector<Fichier> fichiers;

  bool operator==(const Manifeste&) const = default;
};

}  // namespace lanceur
