#include "installation/effacement_cache.h"

#include <system_error>
#include <vector>

#include "main/services/en_parallele.h"

namespace lanceur {

namespace fs = std::filesystem;

void effacer_cache(const fs::path& dossier_telechargement) {
  std::error_code ec;
  std::vector<fs::path> fichiers;
  // A link in place of the folder is removed alone, never entered.
  if (fs::symlink_status(dossier_telechargement, ec).type() == fs::file_type::directory) {
    for (fs::directory_iterator it(dossier_telechargement, ec), fin; !ec && it != fin; it.increment(ec)) {
      // Links and sub-folders are left to remove_all, which never follows a link.
      if (it->symlink_status(ec).type() == fs::file_type::regular) fichiers.push_back(it->path());
    }
  }
  en_parallele(fichiers.size(), EFFACEURS_CACHE, [&](std::size_t i) {
    std::error_code ignore;
    fs::remove(fichiers[i], ignore);
  });
  fs::remove_all(dossier_telechargement, ec);
}

}  // namespace lanceur
