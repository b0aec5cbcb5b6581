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

// What opening the entry itself for writing would meet: a link is never
// followed, as open(O_NOFOLLOW) says.
std::error_code erreur_genre_ecriture(mode_t mode) {
  return S_ISLNK(mode) ? std::error_code(ELOOP, std::system_category()) : erreur_genre(mode);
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
                                                                    std::uint64_t* taille, bool suivre) {
  // Looked at before the opening: opening a pipe waits for a writer and
  // opening a device may act on it.
  struct stat avant {};
  if ((suivre ? ::stat(chemin.c_str(), &avant) : ::lstat(chemin.c_str(), &avant)) != 0)
    return std::unexpected(derniere_erreur());
  if (!S_ISREG(avant.st_mode)) return std::unexpected(erreur_genre_ecriture(avant.st_mode));
  // Non-blocking in case the entry was swapped for a pipe in between; the
  // check after the opening catches that swap.
  Descripteur fd(
      ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (suivre ? 0 : O_NOFOLLOW)));
  if (fd.get() < 0) return std::unexpected(derniere_erreur());
  struct stat apres {};
  if (::fstat(fd.get(), &apres) != 0) return std::unexpected(derniere_erreur());
  if (!S_ISREG(apres.st_mode)) return std::unexpected(erreur_genre(apres.st_mode));
  if (taille) *taille = static_cast<std::uint64_t>(apres.st_size);
  return fd;
}

std::expected<Descripteur, std::error_code> ouvrir_fichier_ecriture(const std::filesystem::path& chemin,
                                                                    unsigned mode, bool exclusif) {
  // Looked at first: O_NONBLOCK keeps a pipe from blocking, but opening a
  // device may act on it. The check after the opening catches a swap.
  if (!exclusif) {
    struct stat avant {};
    if (::lstat(chemin.c_str(), &avant) == 0 && !S_ISREG(avant.st_mode))
      return std::unexpected(erreur_genre_ecriture(avant.st_mode));
  }
  const int drapeaux =
      O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | (exclusif ? O_EXCL : O_TRUNC);
  Descripteur fd(::open(chemin.c_str(), drapeaux, static_cast<mode_t>(mode)));
  if (fd.get() < 0) return std::unexpected(derniere_erreur());
  struct stat apres {};
  if (::fstat(fd.get(), &apres) != 0) return std::unexpected(derniere_erreur());
  if (!S_ISREG(apres.st_mode)) return std::unexpected(erreur_genre(apres.st_mode));
  // Writes to a regular file then behave as they always do, whatever a
  // system makes of O_NONBLOCK on one.
  const int etat = ::fcntl(fd.get(), F_GETFL);
  if (etat < 0 || ::fcntl(fd.get(), F_SETFL, etat & ~O_NONBLOCK) != 0)
    return std::unexpected(derniere_erreur());
  return fd;
}

std::error_code ecrire_tout(int fd, const void* octets, std::size_t taille) {
  const auto* suite = static_cast<const char*>(octets);
  while (taille > 0) {
    const ssize_t n = ::write(fd, suite, taille);
    if (n < 0) {
      if (errno == EINTR) continue;
      return derniere_erreur();
    }
    suite += n;
    taille -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace lanceur::posix
