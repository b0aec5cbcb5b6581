/*
 * Streams files piece by piece through raw descriptors, and flushes folders or whole volumes to
 * disk. The reading and writing classes each own one descriptor in poignee_, where -1 means none:
 * the factories take it over from the posix helper with relacher(), moves hand it on, and the
 * destructor closes what is left. A caller that must know its data is stored calls synchroniser()
 * and then fermer(), because the destructor drops the close's error.
 */
#include "systeme/flux_fichier.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "systeme/posix/descripteur.h"

namespace lanceur {

namespace {

std::error_code derniere_erreur() { return {errno, std::system_category()}; }

// Leaves -1 behind, so a second call does nothing; closing the same number twice could hit a
// descriptor opened in between.
void fermer_descripteur(std::intptr_t& descripteur) {
  if (descripteur >= 0) ::close(static_cast<int>(descripteur));
  descripteur = -1;
}

}  // namespace

std::expected<FichierLecture, std::error_code> FichierLecture::ouvrir(const std::filesystem::path& chemin) {
  auto descripteur = posix::ouvrir_fichier_regulier(chemin);
  if (!descripteur) return std::unexpected(descripteur.error());
  return FichierLecture(descripteur->relacher());
}

FichierLecture::FichierLecture(FichierLecture&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, -1)) {}

FichierLecture& FichierLecture::operator=(FichierLecture&& autre) noexcept {
  // A self-move would otherwise close the very descriptor it is about to keep.
  if (this != &autre) {
    fermer_descripteur(poignee_);
    poignee_ = std::exchange(autre.poignee_, -1);
  }
  return *this;
}

FichierLecture::~FichierLecture() { fermer_descripteur(poignee_); }

// May give fewer bytes than the buffer holds, so a caller wanting more calls again. With a
// non-empty buffer, 0 means the end of the file.
std::expected<std::size_t, std::error_code> FichierLecture::lire(std::span<std::byte> tampon) {
  for (;;) {
    const ssize_t lu = ::read(static_cast<int>(poignee_), tampon.data(), tampon.size());
    if (lu >= 0) return static_cast<std::size_t>(lu);
    if (errno != EINTR) return std::unexpected(derniere_erreur());
  }
}

std::error_code FichierLecture::aller_a(std::uint64_t decalage) {
  // off_t is signed: with 64 bits, 2^63 would turn negative in the cast below. A position past the
  // end is no error here; the next lire() then gives 0.
  if (decalage > static_cast<std::uint64_t>(INT64_MAX)) return {EINVAL, std::system_category()};
  if (::lseek(static_cast<int>(poignee_), static_cast<off_t>(decalage), SEEK_SET) < 0)
    return derniere_erreur();
  return {};
}

std::expected<FichierEcriture, std::error_code> FichierEcriture::creer(const std::filesystem::path& chemin,
                                                                       std::filesystem::perms droits) {
  // perms::all is 0777, so the mask drops setuid, setgid and sticky: 04755 becomes 0755.
  auto descripteur = posix::ouvrir_fichier_ecriture(
      chemin, static_cast<unsigned>(droits & std::filesystem::perms::all), false);
  if (!descripteur) return std::unexpected(descripteur.error());
  return FichierEcriture(descripteur->relacher());
}

std::expected<FichierEcriture, std::error_code> FichierEcriture::creer_nouveau(
    const std::filesystem::path& chemin, std::filesystem::perms droits) {
  // The last argument, true here, is the only difference from creer().
  auto descripteur = posix::ouvrir_fichier_ecriture(
      chemin, static_cast<unsigned>(droits & std::filesystem::perms::all), true);
  if (!descripteur) return std::unexpected(descripteur.error());
  return FichierEcriture(descripteur->relacher());
}

FichierEcriture::FichierEcriture(FichierEcriture&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, -1)) {}

FichierEcriture& FichierEcriture::operator=(FichierEcriture&& autre) noexcept {
  if (this != &autre) {
    fermer_descripteur(poignee_);
    poignee_ = std::exchange(autre.poignee_, -1);
  }
  return *this;
}

FichierEcriture::~FichierEcriture() { fermer_descripteur(poignee_); }

std::error_code FichierEcriture::ecrire(std::span<const std::byte> octets) {
  return posix::ecrire_tout(static_cast<int>(poignee_), octets.data(), octets.size());
}

std::error_code FichierEcriture::synchroniser() {
  for (;;) {
    // fdatasync() writes the data and the metadata needed to read it back, such as a new size, but
    // may leave out the modification time.
    if (::fdatasync(static_cast<int>(poignee_)) == 0) return {};
    if (errno != EINTR) return derniere_erreur();
  }
}

// Only a head start: the range begins its way to the disk, so that a later synchroniser() has less
// left to write. It proves nothing about storage, and does nothing where the flag isn't defined.
void FichierEcriture::commencer_ecriture_disque(std::uint64_t decalage, std::uint64_t longueur) {
#ifdef SYNC_FILE_RANGE_WRITE
  // Without the wait flags it neither waits for the disk nor takes the
  // file's error, which synchroniser() then reports.
  ::sync_file_range(static_cast<int>(poignee_), static_cast<off_t>(decalage), static_cast<off_t>(longueur),
                    SYNC_FILE_RANGE_WRITE);
#else
  static_cast<void>(decalage);
  static_cast<void>(longueur);
#endif
}

std::error_code FichierEcriture::fermer() {
  // Emptied before the close, so the destructor doesn't try again after a failure: Linux frees the
  // number even when close() reports an error. That is also why EINTR counts as closed. A second
  // call gives success.
  const auto descripteur = static_cast<int>(std::exchange(poignee_, -1));
  if (descripteur >= 0 && ::close(descripteur) != 0 && errno != EINTR) return derniere_erreur();
  return {};
}

std::error_code synchroniser_volume(const std::filesystem::path& chemin) {
  const int descripteur = ::open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descripteur < 0) return derniere_erreur();
  // Flushes the whole file system that holds the folder, including data written by other programs.
  const int retour = ::syncfs(descripteur);
  // Read before the close below, which could overwrite errno.
  const std::error_code erreur = retour == 0 ? std::error_code{} : derniere_erreur();
  ::close(descripteur);
  return erreur;
}

// Makes created, renamed or removed names last: flushing a file alone does not guarantee that its
// entry in the folder is on disk.
std::error_code synchroniser_dossier(const std::filesystem::path& chemin) {
  posix::Descripteur dossier(::open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dossier.get() < 0) return derniere_erreur();
  for (;;) {
    if (::fsync(dossier.get()) == 0) return {};
    // File systems that keep no folder to flush (some network and FUSE
    // ones) say so this way.
    if (errno == EINVAL || errno == EOPNOTSUPP) return {};
    if (errno != EINTR) return derniere_erreur();
  }
}

}  // namespace lanceur
