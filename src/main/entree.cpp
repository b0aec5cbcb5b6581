/*
 * Finds the switch by exact text and copies what follows it.
 */
#include "main/entree.h"

#include <algorithm>

namespace lanceur {

std::optional<std::vector<std::string>> arguments_essai(const std::vector<std::string>& arguments) {
  const auto interrupteur = std::find(arguments.begin(), arguments.end(), INTERRUPTEUR_ESSAI);
  if (interrupteur == arguments.end()) return std::nullopt;
  // A second "--essai" is kept as an ordinary argument.
  return std::vector<std::string>(interrupteur + 1, arguments.end());
}

}  // namespace lanceur
