// Private to the rebuild: how a rebuilt file is checked. Its bytes are read
// back from the disk in the order written, as far as they are written, and
// hashed; the digest is compared with the manifest's once the file is whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "main/services/empreinte.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

class Relecture {
 public:
  explicit Relecture(const std::filesystem::path& chemin);

  // Reads and hashes the next `n` bytes; once the file fails to give them,
  // nothing more is read.
  void avancer(std::uint64_t n);
  // The digest text of everything read; nothing when a read failed (a file
  // that can't be read back is not the file written).
  std::optional<std::string> empreinte();

 private:
  std::expected<FichierLecture, std::error_code> fichier_;
  // Left uninitialised: every byte hashed is read into it first.
  std::unique_ptr<std::byte[]> tampon_;
  CalculSha256 calcul_;
};

}  // namespace lanceur
