/*
 * Makes bind and overlay mounts for a test and returns each as an object whose destructor detaches
 * it. Both factories go through the same steps in the same order: root check, containment check of
 * every path, switch to a private mount namespace, then the mount. A failure at any of these
 * checks or at the mount comes back as text.
 */
#include "support/montage_lie.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lanceur::test {

namespace fs = std::filesystem;

namespace {

// Both paths are resolved first, so ".." and symbolic links can't lead out of the folder. The
// added slash stops "/tmp/ab" from passing as inside "/tmp/a", and the folder itself doesn't pass
// either.
bool dans(const fs::path& chemin, const fs::path& dossier) {
  std::error_code ec;
  const std::string reel = fs::weakly_canonical(chemin, ec).native();
  const std::string racine = fs::weakly_canonical(dossier, ec).native() + "/";
  return !ec && reel.starts_with(racine);
}

}  // namespace

void espace_de_montage_propre() {
  static const bool fait = [] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // A new namespace copies its mounts with their propagation, so a shared "/" would still pass
    // new mounts on to the old namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  (void)fait;
}

std::expected<MontageLie, std::string> MontageLie::creer(const DossierTemporaire& dossier,
                                                         const fs::path& source, const fs::path& cible) {
  if (::geteuid() != 0) return std::unexpected("bind mounts need root");
  if (!dans(source, dossier.chemin()) || !dans(cible, dossier.chemin()))
    return std::unexpected("refused: a bind mount outside the test folder");
  espace_de_montage_propre();
  if (::mount(source.c_str(), cible.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return std::unexpected(std::string("mount failed: ") + std::strerror(errno));
  return MontageLie(cible);
}

std::expected<MontageLie, std::string> MontageLie::superposer(const DossierTemporaire& dossier,
                                                              const fs::path& dessous, const fs::path& dessus,
                                                              const fs::path& travail,
                                                              const fs::path& cible) {
  if (::geteuid() != 0) return std::unexpected("overlay mounts need root");
  for (const fs::path& chemin : {dessous, dessus, travail, cible})
    if (!dans(chemin, dossier.chemin()))
      return std::unexpected("refused: an overlay outside the test folder");
  espace_de_montage_propre();
  const std::string options = "lowerdir=" + dessous.string() + ",upperdir=" + dessus.string() +
                              ",workdir=" + travail.string() + ",redirect_dir=off";
  if (::mount("overlay", cible.c_str(), "overlay", 0, options.c_str()) != 0)
    return std::unexpected(std::string("overlay mount failed: ") + std::strerror(errno));
  return MontageLie(cible);
}

// A moved-from path has no guaranteed content. Clearing it leaves one owner, so the target is
// detached once.
MontageLie::MontageLie(MontageLie&& autre) noexcept : cible_(std::move(autre.cible_)) {
  autre.cible_.clear();
}

MontageLie::~MontageLie() {
  // A lazy detach succeeds even while files under the mount are still open.
  if (!cible_.empty()) ::umount2(cible_.c_str(), MNT_DETACH);
}

}  // namespace lanceur::test
