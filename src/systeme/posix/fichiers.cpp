/*
 * Reads, writes, copies and examines whole files through POSIX descriptors, reporting failures as
 * error codes or empty optionals. Files are opened by the posix helpers, whose result holds the
 * descriptor, so early returns need no close of their own; the writing functions still close
 * explicitly to collect a late error. dupliquer_fichier() is the strictest path: it replaces the
 * target, flushes the content, then flushes the folder.
 */
#include "systeme/fichiers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "systeme/entrees.h"
#include "systeme/flux_fichier.h"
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
  // Refuses an oversized file before reading and bounds the reservation below. The loop checks
  // again, since the file can grow after it was opened.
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
    // Compares with the room left rather than with a sum, which could wrap; the subtraction can't,
    // as contenu never exceeds limite. With a limit of 100 and 90 bytes held, a piece of 10 passes
    // and one of 11 gives EFBIG.
    if (static_cast<std::uint64_t>(n) > limite - contenu.size()) return std::unexpected(trop_long);
    contenu.append(tampon, static_cast<std::size_t>(n));
  }
}

// Links are followed. A folder, a device or a failed stat gives nothing, while an empty file gives
// 0.
std::optional<std::uint64_t> taille_fichier(const std::filesystem::path& chemin) {
  struct stat infos {};
  if (::stat(chemin.c_str(), &infos) != 0 || !S_ISREG(infos.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(infos.st_size);
}

std::optional<std::filesystem::perms> droits_fichier(const std::filesystem::path& chemin) {
  struct stat infos {};
  if (::stat(chemin.c_str(), &infos) != 0 || !S_ISREG(infos.st_mode)) return std::nullopt;
  // Drops the file type and keeps the rwx bits with setuid, setgid and sticky, which perms encodes
  // with the same octal values.
  return static_cast<std::filesystem::perms>(infos.st_mode & 07777);
}

std::error_code ajouter_droits(const std::filesystem::path& chemin, std::filesystem::perms droits) {
  auto fd = posix::ouvrir_fichier_regulier(chemin, nullptr, false);
  if (!fd) return fd.error();
  struct stat infos {};
  if (::fstat(fd->get(), &infos) != 0) return derniere_erreur();
  const auto ajout = static_cast<mode_t>(droits) & 07777;
  // fchmod() replaces all the bits, so the current ones are merged in: 0644 with 0111 added
  // becomes 0755. Reading and changing through one descriptor keeps both on the same file, even if
  // the path is renamed meanwhile.
  if (::fchmod(fd->get(), (infos.st_mode & 07777) | ajout) != 0) return derniere_erreur();
  return {};
}

std::error_code ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu) {
  auto fd = posix::ouvrir_fichier_ecriture(chemin, 0666, false);
  if (!fd) return fd.error();
  if (auto erreur = posix::ecrire_tout(fd->get(), contenu.data(), contenu.size())) return erreur;
  // A delayed write error (a full disk on a network volume) shows at the close.
  if (fd->fermer() != 0) return derniere_erreur();
  return {};
}

std::error_code dupliquer_fichier(const std::filesystem::path& source, const std::filesystem::path& cible) {
  auto lecteur = posix::ouvrir_fichier_regulier(source, nullptr, false);
  if (!lecteur) return lecteur.error();
  struct stat etat {};
  if (::fstat(lecteur->get(), &etat) != 0) return derniere_erreur();
  // The owner can read and write the copy even when the source is read-only: 0444 becomes 0644.
  const mode_t mode = (etat.st_mode & 07777) | S_IRUSR | S_IWUSR;
  // The source is already open and examined here, so a missing or unreadable one leaves the old
  // target in place.
  if (auto erreur = supprimer_entree(cible)) return erreur;
  auto ecrivain = posix::ouvrir_fichier_ecriture(cible, mode, true);
  if (!ecrivain) return ecrivain.error();
  // The creation's mode lost the umask's bits: the copy has the source's own.
  if (::fchmod(ecrivain->get(), mode) != 0) return derniere_erreur();
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(lecteur->get(), tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      return derniere_erreur();
    }
    if (n == 0) break;
    if (auto erreur = posix::ecrire_tout(ecrivain->get(), tampon, static_cast<std::size_t>(n))) return erreur;
  }
  // Content first, then the folder below: success covers both the bytes and the new name.
  if (::fdatasync(ecrivain->get()) != 0) return derniere_erreur();
  if (ecrivain->fermer() != 0) return derniere_erreur();
  // A bare file name has an empty parent path, which can't be opened, so "." stands in for it.
  return synchroniser_dossier(cible.has_parent_path() ? cible.parent_path() : std::filesystem::path("."));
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
