// Path kinds shared by the folder operations: a real directory is judged on the
// path's own metadata, a file with links followed.
#pragma once

#include <filesystem>
#include <system_error>

namespace lanceur {

// A directory by its own metadata: a symbolic link to one is not.
inline bool est_vrai_dossier(const std::filesystem::path& chemin) {
  std::error_code erreur;
  return std::filesystem::symlink_status(chemin, erreur).type() == std::filesystem::file_type::directory;
}

// A file with links followed: its target's metadata can be read and is not a
// directory. What counts as a marker or an installed-manifest copy.
inline bool est_fichier_present(const std::filesystem::path& chemin) {
  std::error_code erreur;
  const auto etat = std::filesystem::status(chemin, erreur);
  if (erreur || !std::filesystem::exists(etat)) return false;
  return etat.type() != std::filesystem::file_type::directory;
}

// The standard library reports file errors in the generic category; messages
// are built from system errors, which carry the same errno values.
inline std::error_code erreur_systeme(const std::error_code& erreur) {
  if (erreur.category() == std::generic_category()) return {erreur.value(), std::system_category()};
  return erreur;
}

}  // namespace lanceur
