#include "systeme/identite.h"

#include <sys/stat.h>

namespace lanceur {

std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin) {
  struct stat etat {};
  if (::stat(chemin.c_str(), &etat) != 0) return std::nullopt;
  return IdentiteFichier{static_cast<std::uint64_t>(etat.st_dev), static_cast<std::uint64_t>(etat.st_ino)};
}

}  // namespace lanceur
