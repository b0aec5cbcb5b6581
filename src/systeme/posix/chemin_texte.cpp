#include "systeme/chemin_texte.h"

namespace lanceur {

bool est_chemin_texte(const std::filesystem::path& chemin) { return est_utf8_valide(chemin.native()); }

std::string argument_chemin(const std::filesystem::path& chemin) { return chemin.native(); }

std::string texte_chemin(const std::filesystem::path& chemin) {
  return remplacer_utf8_invalide(chemin.native());
}

std::filesystem::path chemin_depuis_texte(std::string_view texte) { return std::string(texte); }

}  // namespace lanceur
