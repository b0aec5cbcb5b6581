// A small ext4 volume on a loop device, for tests of what survives a power
// cut. The volume lives in an image file of the test's temporary folder and
// is mounted (commit=1, in the test process's own mount namespace where the
// system allows it) at a folder of that temporary folder.
//
// couper() is the power cut: once the journal has committed what the system
// had to commit (a bounded wait for the commit, not a fixed sleep), the image
// is copied as the device holds it, without writing back the page cache of
// the mounted volume, so a file written and never flushed is missing or empty
// in the copy, as after a real cut. The volume is then unmounted and the copy
// mounted at the same folder, as the machine would find its disk on restart.
//
// Mounted with noauto_da_alloc: ext4's habit of writing a file's data early
// when it replaces another by rename is a heuristic of one file system, not a
// promise an OK may lean on.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/dossier_temporaire.h"

namespace lanceur::test {

class VolumeBoucle {
 public:
  // Why not, when the volume can't be made here (not root, no loop device,
  // no mkfs.ext4, no right to mount): the test then skips with the reason.
  static std::expected<VolumeBoucle, std::string> creer(const DossierTemporaire& dossier,
                                                        const std::filesystem::path& point,
                                                        std::uint64_t taille = 48ull << 20);
  VolumeBoucle(VolumeBoucle&& autre) noexcept;
  VolumeBoucle& operator=(VolumeBoucle&&) = delete;
  ~VolumeBoucle();

  const std::filesystem::path& point() const { return point_; }

  // The power cut, after which point() shows the copy; an error text when a
  // step fails.
  std::expected<void, std::string> couper();
  // One cut for several volumes at once: every journal commit waited for,
  // then every image copied, then every copy mounted.
  static std::expected<void, std::string> couper(std::initializer_list<VolumeBoucle*> volumes);

 private:
  VolumeBoucle(std::filesystem::path image, std::filesystem::path point, std::string peripherique)
      : image_(std::move(image)), point_(std::move(point)), peripherique_(std::move(peripherique)) {}

  std::expected<void, std::string> attendre_journal() const;
  std::expected<void, std::string> copier_image();
  std::expected<void, std::string> remonter();

  std::filesystem::path image_;  // the image the volume mounted at point_ lives in
  std::filesystem::path point_;
  std::string peripherique_;  // "loopN"
  int copies_ = 0;            // power cuts so far, naming each copy
};

}  // namespace lanceur::test
