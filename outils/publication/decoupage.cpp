#include "publication/decoupage.h"

#include <array>
#include <bit>
#include <cstdint>

namespace lanceur {
namespace {

// A fixed table, so that every publisher cuts the same data at the same places.
constexpr std::array<std::uint64_t, 256> table_engrenage() {
  std::array<std::uint64_t, 256> table{};
  std::uint64_t etat = 0x436c6f75646d6572ULL;
  for (auto& valeur : table) {
    // splitmix64
    etat += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = etat;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    valeur = z ^ (z >> 31);
  }
  return table;
}

constexpr auto ENGRENAGE = table_engrenage();

// A mask of the `bits` highest bits: with a hash shifted left at each byte, the
// high bits depend on the last 64 bytes, the widest window the hash has.
std::uint64_t masque_haut(int bits) {
  if (bits <= 0) return 0;
  if (bits >= 64) return ~0ULL;
  return ~0ULL << (64 - bits);
}

}  // namespace

std::size_t longueur_premier_morceau(std::span<const std::byte> octets, const TaillesMorceaux& tailles) {
  std::size_t n = octets.size();
  if (n <= tailles.minimum) return n;
  if (n > tailles.maximum) n = tailles.maximum;
  // Normalized chunking: a harder test before the average length and an easier
  // one after it keep most pieces close to the average.
  const int bits = std::bit_width(tailles.moyenne) - 1;
  const std::uint64_t masque_dur = masque_haut(bits + 2);
  const std::uint64_t masque_facile = masque_haut(bits - 2);
  const std::size_t normale = tailles.moyenne < n ? tailles.moyenne : n;
  std::uint64_t empreinte = 0;
  std::size_t i = tailles.minimum;
  for (; i < normale; ++i) {
    empreinte = (empreinte << 1) + ENGRENAGE[static_cast<std::uint8_t>(octets[i])];
    if ((empreinte & masque_dur) == 0) return i + 1;
  }
  for (; i < n; ++i) {
    empreinte = (empreinte << 1) + ENGRENAGE[static_cast<std::uint8_t>(octets[i])];
    if ((empreinte & masque_facile) == 0) return i + 1;
  }
  return n;
}

std::vector<std::size_t> decouper(std::span<const std::byte> octets, const TaillesMorceaux& tailles) {
  std::vector<std::size_t> longueurs;
  while (!octets.empty()) {
    const std::size_t longueur = longueur_premier_morceau(octets, tailles);
    longueurs.push_back(longueur);
    octets = octets.subspan(longueur);
  }
  return longueurs;
}

}  // namespace lanceur
