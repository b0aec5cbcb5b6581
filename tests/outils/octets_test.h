// Shared by the tests of the game server tools: reproducible pseudo-random
// content and zstd decompression.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace lanceur::test {

inline std::string octets_aleatoires(std::size_t taille, std::uint64_t graine) {
  std::mt19937_64 generateur(graine);
  std::string octets(taille, '\0');
  for (auto& c : octets) c = static_cast<char>(generateur() & 0xff);
  return octets;
}

// The whole content of one zstd frame; nothing when it isn't one or doesn't
// give `taille` bytes.
inline std::optional<std::string> decompresser(std::string_view compresse, std::size_t taille) {
  std::string sortie(taille, '\0');
  const std::size_t n = ZSTD_decompress(sortie.data(), sortie.size(), compresse.data(), compresse.size());
  if (ZSTD_isError(n) || n != taille) return std::nullopt;
  return sortie;
}

}  // namespace lanceur::test
