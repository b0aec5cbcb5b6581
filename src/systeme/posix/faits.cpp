/*
 * Answers questions about the disk and the running processes for paths that may not exist yet.
 * espace_libre() and racine_volume() both start from the nearest existing folder, which
 * ancetre_existant() finds by climbing, then ask the kernel about that folder. jeu_en_marche()
 * walks /proc and compares program paths with keys built by cle_chemin(). Nothing is kept between
 * calls, and a question that can't be answered gives an empty optional, or false for the running
 * check.
 */
#include "systeme/faits.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>
#include <system_error>
#include <vector>

#include "main/services/chemin_texte.h"
#include "main/services/separateur.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

// Exists, is a directory with links followed, and is not itself a link.
bool est_dossier_existant(const fs::path& chemin) {
  struct stat suivi {};
  struct stat propre {};
  return ::stat(chemin.c_str(), &suivi) == 0 && S_ISDIR(suivi.st_mode) &&
         ::lstat(chemin.c_str(), &propre) == 0 && !S_ISLNK(propre.st_mode);
}

std::optional<std::string> lire_lien(const std::string& lien) {
  std::string tampon(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(lien.c_str(), tampon.data(), tampon.size());
    if (n < 0) return std::nullopt;
    // readlink() cuts a long target silently, so only a count below the buffer's size proves the
    // target whole: one of 256 bytes fills the first buffer and is read again with 512.
    if (static_cast<std::size_t>(n) < tampon.size()) {
      tampon.resize(static_cast<std::size_t>(n));
      return tampon;
    }
    tampon.resize(tampon.size() * 2);  // possibly cut: try again larger
  }
}

struct FermerDossier {
  void operator()(DIR* d) const { ::closedir(d); }
};

bool commence_par(std::string_view texte, std::string_view debut) {
  return texte.size() >= debut.size() && texte.compare(0, debut.size(), debut) == 0;
}

}  // namespace

// With only /a present, /a/b/c is tried as /a/b/c, /a/b, then /a. A folder reached through a link
// as its last component is passed over for its parent. A relative path with no existing part ends
// at the empty path and gives nothing.
std::optional<fs::path> ancetre_existant(const fs::path& chemin) {
  fs::path courant = sans_separateur_final(chemin);
  for (;;) {
    if (courant.empty()) return std::nullopt;
    if (est_dossier_existant(courant)) return courant;
    fs::path parent = courant.parent_path();
    // The root is its own parent: without this stop the loop would not end if even the root were
    // refused.
    if (parent == courant) return std::nullopt;
    courant = std::move(parent);
  }
}

std::optional<std::uint64_t> espace_libre(const fs::path& chemin) {
  const auto ancetre = ancetre_existant(chemin);
  if (!ancetre) return std::nullopt;
  struct statvfs infos {};
  if (::statvfs(ancetre->c_str(), &infos) != 0) return std::nullopt;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are widened
  // first so that the product isn't computed in a narrower type.
  return static_cast<std::uint64_t>(infos.f_bavail) * static_cast<std::uint64_t>(infos.f_frsize);
}

std::optional<std::string> racine_volume(const fs::path& chemin) {
  const auto ancetre = ancetre_existant(chemin);
  if (!ancetre) return std::nullopt;
  std::error_code ec;
  // The real path, so that the walk up follows the folders the kernel sees.
  fs::path courant = fs::canonical(*ancetre, ec);
  if (ec) return std::nullopt;
  struct stat infos {};
  if (::stat(courant.c_str(), &infos) != 0) return std::nullopt;
  const dev_t volume = infos.st_dev;
  // Climbs while the parent is on the same device: with a volume mounted on /mnt/jeux,
  // /mnt/jeux/a/b stops at /mnt/jeux, because /mnt has another st_dev. A parent that can't be
  // examined also ends the climb.
  for (;;) {
    fs::path parent = courant.parent_path();
    struct stat du_parent {};
    if (parent == courant || ::stat(parent.c_str(), &du_parent) != 0 || du_parent.st_dev != volume) break;
    courant = std::move(parent);
  }
  return texte_chemin(courant);
}

bool jeu_en_marche(const fs::path& dossier_jeu) {
  // The kernel gives every program path with its links resolved: compare with
  // the folder as written and with its real path.
  std::vector<std::string> cles{cle_chemin(dossier_jeu) + "/"};
  std::error_code ec;
  const fs::path reel = fs::weakly_canonical(dossier_jeu, ec);
  // The final slash limits a match to whole components: "/jeux/a/" is no prefix of "/jeux/ab/bin".
  if (!ec && cle_chemin(reel) + "/" != cles.front()) cles.push_back(cle_chemin(reel) + "/");

  std::unique_ptr<DIR, FermerDossier> proc(::opendir("/proc"));
  if (!proc) return false;
  while (const dirent* entree = ::readdir(proc.get())) {
    const std::string_view nom = entree->d_name;
    if (nom.empty() || nom.find_first_not_of("0123456789") != std::string_view::npos) continue;
    // Processes of other users, and those that ended meanwhile, can't be read.
    const auto image = lire_lien("/proc/" + std::string(nom) + "/exe");
    if (!image) continue;
    const std::string texte = remplacer_utf8_invalide(*image);
    for (const std::string& cle : cles)
      if (commence_par(texte, cle)) return true;
  }
  return false;
}

// /jeux/a/ and /jeux/a give the same key. The root becomes an empty text, which the slash added by
// jeu_en_marche() turns back into "/".
std::string cle_chemin(const fs::path& chemin) {
  std::string cle = texte_chemin(chemin);
  while (!cle.empty() && cle.back() == '/') cle.pop_back();
  return cle;
}

}  // namespace lanceur
