// The path kind shared by the folder operations' checks on markers.
#pragma once

#include <filesystem>
#include <system_error>

namespace lanceur {

// A file with links followed: its target's metadata can be read and is not a
// directory. What counts as a marker or an installed-manifest copy.
inline bool est_fichier_present(const std::filesystem::path& chemin) {
  std::error_code erreur;
  const auto etat = std::filesystem::status(chemin, erreur);
  if (erreur || !std::filesystem::exists(etat)) return false;
  return etat.type() != std::filesystem::file_type::directory;
}

}  // namespace lanceur
