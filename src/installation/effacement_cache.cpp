#include "installation/effacement_cache.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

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
  std::atomic<std::size_t> suivant{0};
  const auto effacer = [&] {
    std::error_code ignore;
    for (std::size_t i; (i = suivant.fetch_add(1)) < fichiers.size();) fs::remove(fichiers[i], ignore);
  };
  {
    std::vector<std::jthread> effaceurs;
    try {
      for (int i = 1; i < EFFACEURS_CACHE; ++i) effaceurs.emplace_back(effacer);
    } catch (const std::system_error&) {
      // Fewer threads: the ones started and this one share the list.
    }
    effacer();
  }
  fs::remove_all(dossier_telechargement, ec);
}

}  // namespace lanceur
