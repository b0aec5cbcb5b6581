#include "installation/effacement_cache.h"

#include <system_error>
#include <vector>

namespace lanceur {

namespace fs = std::filesystem;

void effacer_cache(const fs::path& dossier_telechargement, LiberationDifferee& liberation) {
  std::error_code ec;
  std::vector<fs::path> fichiers;
  // A link in place of the folder is removed alone, never entered.
  if (fs::symlink_status(dossier_telechargement, ec).type() == fs::file_type::directory) {
    for (fs::directory_iterator it(dossier_telechargement, ec), fin; !ec && it != fin; it.increment(ec)) {
      // Links and sub-folders are left to remove_all, which never follows a link.
      if (it->symlink_status(ec).type() == fs::file_type::regular) fichiers.push_back(it->path());
    }
  }
  for (const fs::path& f : fichiers) liberation.supprimer(f);
  fs::remove_all(dossier_telechargement, ec);
}

}  // namespace lanceur
