#include "main/services/separateur.h"

#include <algorithm>

namespace lanceur {

std::filesystem::path sans_separateur_final(const std::filesystem::path& chemin) {
  using Caractere = std::filesystem::path::value_type;
  auto texte = chemin.native();
  const std::size_t racine = std::max<std::size_t>(chemin.root_path().native().size(), 1);
  const auto separateur = [](Caractere c) {
    return c == Caractere('/') || c == std::filesystem::path::preferred_separator;
  };
  while (texte.size() > racine && separateur(texte.back())) texte.pop_back();
  return texte;
}

}  // namespace lanceur
