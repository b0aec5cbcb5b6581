#include "systeme/chemin_texte.h"

namespace lanceur {

std::string texte_chemin(const std::filesystem::path& chemin) { return utf8_depuis_utf16(chemin.native()); }

std::filesystem::path chemin_depuis_texte(std::string_view texte) { return utf16_depuis_utf8(texte); }

std::string argument_chemin(const std::filesystem::path& chemin) { return texte_chemin(chemin); }

bool est_chemin_texte(const std::filesystem::path& chemin) {
  return utf16_depuis_utf8(texte_chemin(chemin)) == chemin.native();
}

}  // namespace lanceur
