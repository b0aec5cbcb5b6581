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
  // is a regular file. Nothing else is ever opened, so nothing is written
  // through and nothing blocks: a link at `chemin` (even one leading nowhere)
  // gives the system's "too many links" error (ELOOP here,
  // ERROR_STOPPED_ON_SYMLINK there), a folder one equal to
  // std::errc::is_a_directory, a pipe or a device one equal to
  // std::errc::invalid_argument.
  static std::expected<FichierEcriture, std::error_code> creer(
      const std::filesystem::path& chemin, std::filesystem::perms droits = std::filesystem::perms(0666));
  // A new file, for a temporary name: any entry at `chemin` (a link, a pipe,
  // a file) gives the system's "already exists" error (EEXIST here,
  // ERROR_FILE_EXISTS there) and is left alone, never followed. Callers remove what stands there first
  // (supprimer_entree), so an entry planted in between is refused too.
  static std::expected<FichierEcriture, std::error_code> creer_nouveau(
      const std::filesystem::path& chemin, std::filesystem::perms droits = std::filesystem::perms(0666));

  FichierEcriture(FichierEcriture&& autre) noexcept;
  FichierEcriture& operator=(FichierEcriture&& autre) noexcept;
  ~FichierEcriture();

  // Writes every byte or reports the first failure.
  std::error_code ecrire(std::span<const std::byte> octets);
  // The file's data written so far, and what is needed to read it back
  // (its length), on the disk before the call returns (fdatasync here,
  // FlushFileBuffers there).
  std::error_code synchroniser();
  // Starts sending the `longueur` bytes from `decalage` to the disk and
  // returns without waiting for them, so that the flush that follows
  // (synchroniser) finds little left to write. A hint only: nothing is
  // durable until synchroniser() succeeds, and a write failure is reported
  // there (sync_file_range here; nothing there, where FlushFileBuffers does
  // it all).
  void commencer_ecriture_disque(std::uint64_t decalage, std::uint64_t longueur);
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

// The entries of the folder `chemin` (links followed) on the disk: a file
// created, renamed into or removed from it stays so after a power cut. Where
// the system refuses to flush a folder as a normal answer (file systems that
// don't flush folders: EINVAL or EOPNOTSUPP here; access denied, invalid
// function or not supported there), the call succeeds: the change is then
// written with the volume's own metadata.
std::error_code synchroniser_dossier(const std::filesystem::path& chemin);

}  // namespace lanceur
