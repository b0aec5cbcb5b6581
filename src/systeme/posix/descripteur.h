// Private to the POSIX backend: the descriptor owner and the openings of a
// regular file that fichiers.cpp and flux_fichier.cpp share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <utility>

namespace lanceur::posix {

std::error_code derniere_erreur();

// Closes the descriptor whichever way the caller leaves.
class Descripteur {
 public:
  explicit Descripteur(int fd = -1) : fd_(fd) {}
  ~Descripteur();
  Descripteur(Descripteur&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
  Descripteur& operator=(Descripteur&& autre) noexcept;
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;

  int get() const { return fd_; }
  int relacher() { return std::exchange(fd_, -1); }
  // Closes now, for callers that must know whether the close failed: 0 or -1
  // with errno set.
  int fermer();

 private:
  int fd_;
};

// Opens `chemin` (links followed unless `suivre` is false: a link at its
// last name then gives ELOOP) for reading when it is a regular file. A pipe
// or a device is never opened, so nothing blocks and no device acts; a
// folder gives EISDIR and any other non-regular file EINVAL. `taille`, when
// given, receives the file's length at the opening.
std::expected<Descripteur, std::error_code> ouvrir_fichier_regulier(const std::filesystem::path& chemin,
                                                                    std::uint64_t* taille = nullptr,
                                                                    bool suivre = true);

// Opens `chemin` for writing as a regular file, never through a link at its
// last name and never waiting: `exclusif` creates it and fails with EEXIST
// when any entry is there; otherwise a regular file there is truncated, a
// link gives ELOOP, a folder EISDIR and any other kind EINVAL, without being
// opened. `mode` is the new file's (less the umask).
std::expected<Descripteur, std::error_code> ouvrir_fichier_ecriture(const std::filesystem::path& chemin,
                                                                    unsigned mode, bool exclusif);

// Writes every byte or reports the first failure.
std::error_code ecrire_tout(int fd, const void* octets, std::size_t taille);

}  // namespace lanceur::posix
