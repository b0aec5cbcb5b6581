#include "systeme/fichiers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lanceur {

namespace {

std::error_code derniere_erreur() { return {errno, std::system_category()}; }

// Closes the descriptor whichever way the caller leaves.
class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int get() const { return fd_; }
  // Closes now, for callers that must know whether the close failed.
  int fermer() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

}  // namespace

std::expected<std::string, std::error_code> lire_fichier_entier(const std::filesystem::path& chemin) {
  Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(derniere_erreur());
  std::string contenu;
  // Room for the whole file at once: a piece read whole is not copied again
  // each time the text would have outgrown its room.
  struct stat etat {};
  if (::fstat(fd.get(), &etat) == 0 && S_ISREG(etat.st_mode) && etat.st_size > 0)
    contenu.reserve(static_cast<std::size_t>(etat.st_size));
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(derniere_erreur());
    }
    if (n == 0) return contenu;
    contenu.append(tampon, static_cast<std::size_t>(n));
  }
}

std::error_code ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu) {
  Descripteur fd(::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return derniere_erreur();
  while (!contenu.empty()) {
    const ssize_t n = ::write(fd.get(), contenu.data(), contenu.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return derniere_erreur();
    }
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  // A delayed write error (a full disk on a network volume) shows at the close.
  if (fd.fermer() != 0) return derniere_erreur();
  return {};
}

}  // namespace lanceur
