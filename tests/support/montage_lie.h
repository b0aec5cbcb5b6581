// A bind mount of one folder of a test's temporary folder onto another, for
// tests of walks that must not enter another volume, or an overlay of two. Only folders inside the
// test's own temporary folder are ever mounted, in a mount namespace of the
// test process's own when the system allows it (so a crash can't leave the
// mount behind), and the mount is undone when the object goes.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "support/dossier_temporaire.h"

namespace lanceur::test {

// Mounts made after this live only in this process and its children; the
// kernel drops them when the last of them ends, whatever the way out. Once
// per process; where the system refuses, mounts are made in the shared
// namespace.
void espace_de_montage_propre();

class MontageLie {
 public:
  // Why not, when the mount can't be made here (not root, no right to
  // mount): the test then skips.
  static std::expected<MontageLie, std::string> creer(const DossierTemporaire& dossier,
                                                      const std::filesystem::path& source,
                                                      const std::filesystem::path& cible);
  // An overlay of `dessous` (read-only layer) and `dessus` (written layer,
  // `travail` its work folder) on `cible`, with the folder redirects off: a
  // folder of the lower layer can't be renamed there, the kernel refuses it
  // as a rename across devices although both paths lie on one mount.
  static std::expected<MontageLie, std::string> superposer(const DossierTemporaire& dossier,
                                                           const std::filesystem::path& dessous,
                                                           const std::filesystem::path& dessus,
                                                           const std::filesystem::path& travail,
                                                           const std::filesystem::path& cible);
  MontageLie(MontageLie&& autre) noexcept;
  MontageLie& operator=(MontageLie&&) = delete;
  ~MontageLie();

 private:
  explicit MontageLie(std::filesystem::path cible) : cible_(std::move(cible)) {}
  std::filesystem::path cible_;
};

}  // namespace lanceur::test
