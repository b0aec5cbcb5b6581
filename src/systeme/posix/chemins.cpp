#include "systeme/chemins.h"

#include <string>
#include <system_error>

namespace lanceur {

namespace fs = std::filesystem;

bool est_chemin_absolu(const fs::path& chemin) { return chemin.native().starts_with('/'); }

std::optional<fs::path> chemin_absolu(const fs::path& chemin) {
  std::error_code erreur;
  const fs::path absolu = fs::absolute(chemin, erreur);
  if (erreur) return std::nullopt;
  return absolu.lexically_normal();
}

namespace {

std::string sans_barres_finales(std::string texte) {
  while (texte.size() > 1 && texte.back() == '/') texte.pop_back();
  return texte;
}

}  // namespace

fs::path chemin_parent(const fs::path& chemin) {
  return fs::path(sans_barres_finales(chemin.native())).parent_path();
}

fs::path nom_final(const fs::path& chemin) {
  return fs::path(sans_barres_finales(chemin.native())).filename();
}

bool est_nom_de_peripherique(std::string_view) { return false; }

std::string cle_nom_relatif(std::string_view chemin) { return std::string(chemin); }

}  // namespace lanceur
