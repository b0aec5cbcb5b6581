#include "main/services/chemin_texte.h"

#include <cstdint>

namespace lanceur {

namespace {

// Length of the well-formed UTF-8 sequence at `debut`, or 0 when it is not
// one; `maximal` receives how many bytes form the longest prefix that could
// still begin a valid sequence (at least 1), the unit that one U+FFFD replaces.
std::size_t longueur_sequence(std::string_view texte, std::size_t debut, std::size_t& maximal) {
  const auto octet = [&](std::size_t i) { return static_cast<std::uint8_t>(texte[i]); };
  const std::uint8_t premier = octet(debut);
  maximal = 1;
  if (premier < 0x80) return 1;
  std::size_t longueur = 0;
  std::uint8_t bas = 0x80, haut = 0xBF;  // bounds of the second byte
  if (premier >= 0xC2 && premier <= 0xDF) {
    longueur = 2;
  } else if (premier >= 0xE0 && premier <= 0xEF) {
    longueur = 3;
    if (premier == 0xE0) bas = 0xA0;   // no overlong forms
    if (premier == 0xED) haut = 0x9F;  // no surrogates
  } else if (premier >= 0xF0 && premier <= 0xF4) {
    longueur = 4;
    if (premier == 0xF0) bas = 0x90;   // no overlong forms
    if (premier == 0xF4) haut = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < longueur; ++i) {
    if (debut + i >= texte.size()) return 0;
    const std::uint8_t suite = octet(debut + i);
    const bool ok = i == 1 ? (suite >= bas && suite <= haut) : (suite >= 0x80 && suite <= 0xBF);
    if (!ok) return 0;
    maximal = i + 1;
  }
  return longueur;
}

}  // namespace

bool est_utf8_valide(std::string_view texte) {
  std::size_t maximal = 0;
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t n = longueur_sequence(texte, i, maximal);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string remplacer_utf8_invalide(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  std::size_t maximal = 0;
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t n = longueur_sequence(texte, i, maximal);
    if (n == 0) {
      sortie += "\xEF\xBF\xBD";
      i += maximal;
    } else {
      sortie.append(texte.substr(i, n));
      i += n;
    }
  }
  return sortie;
}

std::string texte_chemin(const std::filesystem::path& chemin) {
  return remplacer_utf8_invalide(chemin.native());
}

}  // namespace lanceur
