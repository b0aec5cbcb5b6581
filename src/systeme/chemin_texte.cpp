#include "systeme/chemin_texte.h"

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

namespace {

void ajouter_utf8(std::string& sortie, char32_t point) {
  const auto octet = [&](unsigned valeur) { sortie.push_back(static_cast<char>(valeur)); };
  if (point < 0x80) {
    octet(point);
  } else if (point < 0x800) {
    octet(0xC0 | (point >> 6));
    octet(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    octet(0xE0 | (point >> 12));
    octet(0x80 | ((point >> 6) & 0x3F));
    octet(0x80 | (point & 0x3F));
  } else {
    octet(0xF0 | (point >> 18));
    octet(0x80 | ((point >> 12) & 0x3F));
    octet(0x80 | ((point >> 6) & 0x3F));
    octet(0x80 | (point & 0x3F));
  }
}

void ajouter_utf16(std::wstring& sortie, char32_t point) {
  if (point < 0x10000) {
    sortie.push_back(static_cast<wchar_t>(point));
  } else {
    point -= 0x10000;
    sortie.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
    sortie.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
  }
}

}  // namespace

std::string utf8_depuis_utf16(std::wstring_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const auto unite = static_cast<char32_t>(texte[i]);
    if (unite >= 0xD800 && unite <= 0xDBFF && i + 1 < texte.size()) {
      const auto suite = static_cast<char32_t>(texte[i + 1]);
      if (suite >= 0xDC00 && suite <= 0xDFFF) {
        ajouter_utf8(sortie, 0x10000 + ((unite - 0xD800) << 10) + (suite - 0xDC00));
        ++i;
        continue;
      }
    }
    // A lone surrogate, or a unit that is no UTF-16 at all (wchar_t is wider
    // than 16 bits on some systems).
    const bool mal_forme = (unite >= 0xD800 && unite <= 0xDFFF) || unite > 0xFFFF;
    ajouter_utf8(sortie, mal_forme ? U'\uFFFD' : unite);
  }
  return sortie;
}

std::wstring utf16_depuis_utf8(std::string_view texte) {
  std::wstring sortie;
  sortie.reserve(texte.size());
  std::size_t maximal = 0;
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t n = longueur_sequence(texte, i, maximal);
    if (n == 0) {
      sortie.push_back(L'\uFFFD');
      i += maximal;
      continue;
    }
    char32_t point = static_cast<std::uint8_t>(texte[i]);
    if (n > 1) point &= 0xFFu >> (n + 1);  // the leading byte's payload
    for (std::size_t k = 1; k < n; ++k)
      point = (point << 6) | (static_cast<std::uint8_t>(texte[i + k]) & 0x3F);
    ajouter_utf16(sortie, point);
    i += n;
  }
  return sortie;
}

}  // namespace lanceur
