// Files read and written through the system's own handles, so that every
// failure keeps its error code (a full drive, a vanished file) for the message
// built from it. Each object owns one handle and closes it when destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

namespace lanceur {

class FichierLecture {
 public:
  // A regular file, links followed. Anything else is never opened, so a
  // named pipe can't block nor a device act: a folder gives an error equal
  // to std::errc::is_a_directory, any other kind one equal to
  // std::errc::invalid_argument.
  static std::expected<FichierLecture, std::error_code> ouvrir(const std::filesystem::path& chemin);

  FichierLecture(FichierLecture&& autre) noexcept;
  FichierLecture& operator=(FichierLecture&& autre) noexcept;
  ~FichierLecture();

  // Up to tampon.size() bytes; 0 at the end of the file.
  std::expected<std::size_t, std::error_code> lire(std::span<std::byte> tampon);
  // The next read starts `decalage` bytes from the start of the file.
  std::error_code aller_a(std::uint64_t decalage);

 private:
  explicit FichierLecture(std::intptr_t poignee) : poignee_(poignee) {}
  std::intptr_t poignee_ = -1;  // the system's descriptor or handle; -1 for none
};

class FichierEcriture {
 public:
  // Created with `droits` (less the process's umask), or truncated when it
  // exists.
  static std::expected<FichierEcriture, std::error_code> creer(
      const std::filesystem::path& chemin, std::filesystem::perms droits = std::filesystem::perms(0666));

  FichierEcriture(FichierEcriture&& autre) noexcept;
  FichierEcriture& operator=(FichierEcriture&& autre) noexcept;
  ~FichierEcriture();

  // Writes every byte or reports the first failure.
  std::error_code ecrire(std::span<const std::byte> octets);
  // Closing can report a late write failure; the handle is gone either way.
  std::error_code fermer();

 private:
  explicit FichierEcriture(std::intptr_t poignee) : poignee_(poignee) {}
  std::intptr_t poignee_ = -1;  // the system's descriptor or handle; -1 for none
};

// Writes every cached change below the folder `chemin` to the disk: the whole
// volume at once where the system can (syncfs), else each file of the tree
// in turn (FlushFileBuffers on Windows), links and other volumes left alone.
std::error_code synchroniser_volume(const std::filesystem::path& chemin);

}  // namespace lanceur
