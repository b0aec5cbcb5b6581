// Content-defined cutting of a byte stream into pieces (FastCDC: a gear
// rolling hash with normalized chunking). A cut point depends only on the
// bytes just before it, so an insertion moves the cuts near it and leaves the
// pieces elsewhere unchanged: a new publication of an edited file shares most
// of its pieces with the old one.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace lanceur {

struct TaillesMorceaux {
  std::size_t minimum = 256 * 1024;
  std::size_t moyenne = 1024 * 1024;
  std::size_t maximum = 4 * 1024 * 1024;

  // minimum >= 1, minimum <= moyenne <= maximum.
  bool valides() const { return minimum >= 1 && minimum <= moyenne && moyenne <= maximum; }
};

// The length of the first piece of `octets`: at most `tailles.maximum`, at
// least `tailles.minimum` unless the data is shorter, and the whole of a data
// no longer than the minimum. Zero only for empty data. Needs valid sizes.
std::size_t longueur_premier_morceau(std::span<const std::byte> octets, const TaillesMorceaux& tailles);

// The lengths of all the pieces of `octets`, in order; their sum is the size.
// Feeding the data in blocks of at least `tailles.maximum` bytes through
// longueur_premier_morceau gives the same cuts.
std::vector<std::size_t> decouper(std::span<const std::byte> octets, const TaillesMorceaux& tailles);

}  // namespace lanceur
