// What the fuzz targets share: a checked property that stops the run with a
// crash the fuzzer records, and splitting one input into two texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace lanceur::fuzz {

inline void verifier(bool condition, const char* propriete) {
  if (condition) return;
  std::fprintf(stderr, "property broken: %s\n", propriete);
  std::abort();
}

inline std::string_view texte(const std::uint8_t* donnees, std::size_t taille) {
  return {reinterpret_cast<const char*>(donnees), taille};
}

// The text before the first LF and the text after it (empty when there is
// none).
inline std::pair<std::string_view, std::string_view> couper(std::string_view entree) {
  const auto fin = entree.find('\n');
  if (fin == std::string_view::npos) return {entree, {}};
  return {entree.substr(0, fin), entree.substr(fin + 1)};
}

}  // namespace lanceur::fuzz
