#include "systeme/fichiers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "systeme/posix/descripteur.h"

namespace lanceur {

using posix::derniere_erreur;
using posix::Descripteur;

std::expected<std::string, std::error_code> lire_fichier_entier(const std::filesystem::path& chemin,
                                                                std::uint64_t limite) {
  const std::error_code trop_long(EFBIG, std::system_category());
  std::uint64_t taille = 0;
  auto fd = posix::ouvrir_fichier_regulier(chemin, &taille);
  if (!fd) return std::unexpected(fd.error());
  if (taille > limite) return std::unexpected(trop_long);
  std::string contenu;
  // Room for the whole file at once: a piece read whole is not copied again
  // each time the text would have outgrown its room.
  contenu.reserve(static_cast<std::size_t>(taille));
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(fd->get(), tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(derniere_erreur());
    }
    if (n == 0) return contenu;
    if (static_cast<std::uint64_t>(n) > limite - contenu.size()) return std::unexpected(trop_long);
    contenu.append(tampon, static_cast<std::size_t>(n));
  }
}

std::optional<std::uint64_t> taille_fichier(const std::filesystem::path& chemin) {
  struct stat infos {};
  if (::stat(chemin.c_str(), &infos) != 0 || !S_ISREG(infos.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(infos.st_size);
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

std::error_code creer_dossiers(const std::filesystem::path& chemin) {
  std::error_code erreur;
  std::filesystem::create_directories(chemin, erreur);
  // The library reports a file in the way as "not a directory"; mkdir itself
  // says the name is taken.
  if (erreur == std::errc::not_a_directory) return {EEXIST, std::system_category()};
  return erreur;
}

}  // namespace lanceur
