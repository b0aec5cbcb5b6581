// Sums of sizes taken from the server: a hostile manifest must not wrap a
// total around to a small number, so sums stop at the largest value.
#pragma once

#include <cstdint>
#include <limits>

namespace lanceur {

constexpr std::uint64_t somme_bornee(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

}  // namespace lanceur
