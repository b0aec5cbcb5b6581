#include "main/services/texte_ascii.h"

#include <algorithm>

namespace lanceur {

char minuscule_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string minuscules_ascii(std::string_view texte) {
  std::string resultat(texte);
  std::ranges::transform(resultat, resultat.begin(), minuscule_ascii);
  return resultat;
}

bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return minuscule_ascii(x) == minuscule_ascii(y); });
}

}  // namespace lanceur
