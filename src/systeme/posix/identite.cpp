#include "systeme/identite.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

namespace lanceur {

namespace fs = std::filesystem;

namespace {

// Far more than any path has components.
constexpr std::size_t COMPOSANTS_MAX = 4096;

}  // namespace

std::optional<IdentiteFichier> identite_fichier(const fs::path& chemin) {
  struct stat etat {};
  if (::stat(chemin.c_str(), &etat) != 0) return std::nullopt;
  return IdentiteFichier{static_cast<std::uint64_t>(etat.st_dev), static_cast<std::uint64_t>(etat.st_ino)};
}

std::vector<IdentiteFichier> identites_contenants(const fs::path& dossier) {
  // The real path has no link and no "." or "..": its parents are the
  // folders ".." leads to, across mount points as the kernel climbs them.
  std::error_code erreur;
  fs::path courant = fs::canonical(dossier, erreur);
  if (erreur) return {};
  std::vector<IdentiteFichier> identites;
  for (std::size_t n = 0; n < COMPOSANTS_MAX; ++n) {
    const auto identite = identite_fichier(courant);
    if (!identite) break;
    identites.push_back(*identite);
    fs::path parent = courant.parent_path();
    if (parent == courant) break;
    courant = std::move(parent);
  }
  return identites;
}

std::optional<std::uint64_t> montage_fichier(const fs::path& chemin) {
  struct statx etat {};
  if (::statx(AT_FDCWD, chemin.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &etat) != 0) return std::nullopt;
  if ((etat.stx_mask & STATX_MNT_ID) != 0) return etat.stx_mnt_id;
  // An older kernel: the device, blind to a bind mount (the top bit keeps the
  // two kinds apart).
  return (1ULL << 63) | (static_cast<std::uint64_t>(etat.stx_dev_major) << 32) | etat.stx_dev_minor;
}

}  // namespace lanceur
