#include "systeme/posix/descripteur.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lanceur::posix {

namespace {

std::error_code erreur_genre(mode_t mode) {
  return {S_ISDIR(mode) ? EISDIR : EINVAL, std::system_category()};
}

}  // namespace

std::error_code derniere_erreur() { return {errno, std::system_category()}; }

Descripteur::~Descripteur() {
  if (fd_ >= 0) ::close(fd_);
}

Descripteur& Descripteur::operator=(Descripteur&& autre) noexcept {
  if (this != &autre) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(autre.fd_, -1);
  }
  return *this;
}

int Descripteur::fermer() {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return 0;
  const int r = ::close(fd);
  // Linux releases the descriptor even when close is interrupted.
  return r != 0 && errno == EINTR ? 0 : r;
}

std::expected<Descripteur, std::error_code> ouvrir_fichier_regulier(const std::filesystem::path& chemin,
                                                                    std::uint64_t* taille) {
  // Looked at before the opening: opening a pipe waits for a writer and
  // opening a device may act on it.
  struct stat avant {};
  if (::stat(chemin.c_str(), &avant) != 0) return std::unexpected(derniere_erreur());
  if (!S_ISREG(avant.st_mode)) return std::unexpected(erreur_genre(avant.st_mode));
  // Non-blocking in case the entry was swapped for a pipe in between; the
  // check after the opening catches that swap.
  Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return std::unexpected(derniere_erreur());
  struct stat apres {};
  if (::fstat(fd.get(), &apres) != 0) return std::unexpected(derniere_erreur());
  if (!S_ISREG(apres.st_mode)) return std::unexpected(erreur_genre(apres.st_mode));
  if (taille) *taille = static_cast<std::uint64_t>(apres.st_size);
  return fd;
}

}  // namespace lanceur::posix
