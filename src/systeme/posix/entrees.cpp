#include "systeme/entrees.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "main/services/separateur.h"
#include "systeme/posix/descripteur.h"
#include "systeme/posix/liberation.h"

namespace lanceur {

namespace fs = std::filesystem;
using posix::derniere_erreur;
using posix::Descripteur;

namespace {

std::error_code code(int valeur) { return {valeur, std::system_category()}; }

bool est_absent(int valeur) { return valeur == ENOENT || valeur == ENOTDIR; }

// The volume an entry lies on. A bind mount of a folder of the same file
// system keeps the device number, so the mount's own identifier is compared
// when the kernel gives it.
struct Volume {
  std::uint64_t montage = 0;
  std::uint64_t peripherique = 0;
  bool montage_connu = false;

  bool meme_que(const Volume& autre) const {
    if (montage_connu && autre.montage_connu) return montage == autre.montage;
    return peripherique == autre.peripherique;
  }
};

constexpr unsigned MASQUE = STATX_TYPE | STATX_SIZE | STATX_MNT_ID;

Volume volume_de(const struct statx& etat) {
  return {etat.stx_mnt_id, (static_cast<std::uint64_t>(etat.stx_dev_major) << 32) | etat.stx_dev_minor,
          (etat.stx_mask & STATX_MNT_ID) != 0};
}

// The entry `nom` of the folder open as `dossier`, its last link not followed.
int etat_propre(int dossier, const char* nom, struct statx& etat) {
  return ::statx(dossier, nom, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, MASQUE, &etat);
}

std::expected<Volume, std::error_code> volume_ouvert(int fd) {
  struct statx etat {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &etat) != 0) return std::unexpected(derniere_erreur());
  return volume_de(etat);
}

GenreEntree classer(const struct statx& etat, const Volume& contenant) {
  const mode_t mode = etat.stx_mode;
  if (S_ISLNK(mode)) return GenreEntree::Lien;
  if (S_ISREG(mode)) return GenreEntree::Fichier;
  if (S_ISDIR(mode))
    return volume_de(etat).meme_que(contenant) ? GenreEntree::Dossier : GenreEntree::AutreVolume;
  return GenreEntree::Special;
}

struct FermerDossier {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Flux = std::unique_ptr<DIR, FermerDossier>;

// A listing stream over a descriptor it takes over.
std::expected<Flux, std::error_code> flux_de(Descripteur fd) {
  DIR* d = ::fdopendir(fd.get());
  if (d == nullptr) return std::unexpected(derniere_erreur());
  fd.relacher();
  return Flux(d);
}

bool est_point(const char* nom) {
  return nom[0] == '.' && (nom[1] == '\0' || (nom[1] == '.' && nom[2] == '\0'));
}

// The next entry of the stream other than "." and ".."; nullptr at the end
// (errno set on a failure, 0 at the true end).
const dirent* suivante(DIR* d) {
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr || !est_point(e->d_name)) return e;
  }
}

std::error_code vider(int dossier, const Volume& volume, LiberationDifferee& liberation);

// Passes over one folder's listing before its deletion gives up.
constexpr int PASSES_EFFACEMENT = 16;

// Deletes the entry `nom` of `dossier` and what it holds. `type` is the
// listing's hint (DT_UNKNOWN when it gives none). Files give their space
// back through `liberation`, so their deletions do not wait one by one.
std::error_code supprimer_dans(int dossier, const char* nom, unsigned char type, const Volume& volume,
                               LiberationDifferee& liberation) {
  if (type != DT_DIR && type != DT_UNKNOWN) {
    const std::error_code e = posix::AccesLiberation::supprimer_dans(liberation, dossier, nom);
    if (e.value() != EISDIR) return e;
  }
  // O_NOFOLLOW: a link swapped in after the listing is refused, not entered.
  Descripteur sous(::openat(dossier, nom, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (sous.get() < 0) {
    if (errno == ENOENT) return {};
    if (errno != ENOTDIR && errno != ELOOP) return derniere_erreur();
    // Not a folder after all: a file, a link or a special file.
    return posix::AccesLiberation::supprimer_dans(liberation, dossier, nom);
  }
  // The volume is checked on the folder actually opened, so what is emptied
  // is what was checked.
  const auto sien = volume_ouvert(sous.get());
  if (!sien) return sien.error();
  if (!sien->meme_que(volume)) return code(EBUSY);
  if (const std::error_code e = vider(sous.get(), volume, liberation)) return e;
  sous = Descripteur();
  if (::unlinkat(dossier, nom, AT_REMOVEDIR) == 0 || errno == ENOENT) return {};
  return derniere_erreur();
}

// Deletes everything in the folder open as `dossier` (the descriptor stays
// the caller's).
std::error_code vider(int dossier, const Volume& volume, LiberationDifferee& liberation) {
  Descripteur copie(::fcntl(dossier, F_DUPFD_CLOEXEC, 0));
  if (copie.get() < 0) return derniere_erreur();
  auto flux = flux_de(std::move(copie));
  if (!flux) return flux.error();
  // Some file systems skip entries when the folder changes under the
  // listing: the listing is read again until a pass finds nothing, a
  // bounded number of times, should an entry come back as fast as it goes.
  bool encore = true;
  for (int passe = 0; encore; ++passe) {
    if (passe == PASSES_EFFACEMENT) return code(ENOTEMPTY);
    encore = false;
    ::rewinddir(flux->get());
    while (const dirent* e = suivante(flux->get())) {
      encore = true;
      if (const std::error_code erreur = supprimer_dans(dossier, e->d_name, e->d_type, volume, liberation))
        return erreur;
    }
    if (errno != 0) return derniere_erreur();
  }
  return {};
}

}  // namespace

std::expected<GenreEntree, std::error_code> genre_entree(const fs::path& chemin) {
  const fs::path propre = sans_separateur_final(chemin);
  if (propre.empty()) return GenreEntree::Absent;
  if (propre == "/") return GenreEntree::Dossier;
  const fs::path parent = propre.has_parent_path() ? propre.parent_path() : fs::path(".");
  Descripteur contenant(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (contenant.get() < 0) {
    if (est_absent(errno)) return GenreEntree::Absent;
    return std::unexpected(derniere_erreur());
  }
  struct statx etat {};
  if (etat_propre(contenant.get(), propre.filename().c_str(), etat) != 0) {
    if (est_absent(errno)) return GenreEntree::Absent;
    return std::unexpected(derniere_erreur());
  }
  if (!S_ISDIR(etat.stx_mode)) return classer(etat, Volume{});
  const auto volume = volume_ouvert(contenant.get());
  if (!volume) return std::unexpected(volume.error());
  return classer(etat, *volume);
}

std::expected<GenreEntree, std::error_code> genre_cible(const fs::path& chemin) {
  if (chemin.empty()) return GenreEntree::Absent;
  struct statx etat {};
  if (::statx(AT_FDCWD, chemin.c_str(), AT_NO_AUTOMOUNT, MASQUE, &etat) != 0) {
    if (est_absent(errno) || errno == ELOOP) return GenreEntree::Absent;
    return std::unexpected(derniere_erreur());
  }
  if (!S_ISDIR(etat.stx_mode)) return classer(etat, Volume{});
  // ".." of the folder the links lead to, which is its real parent.
  struct statx parent {};
  if (::statx(AT_FDCWD, (chemin / "..").c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &parent) != 0)
    return std::unexpected(derniere_erreur());
  return classer(etat, volume_de(parent));
}

std::expected<bool, std::error_code> est_dossier_vide(const fs::path& dossier) {
  Descripteur fd(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(derniere_erreur());
  auto flux = flux_de(std::move(fd));
  if (!flux) return std::unexpected(flux.error());
  if (suivante(flux->get()) != nullptr) return false;
  if (errno != 0) return std::unexpected(derniere_erreur());
  return true;
}

std::expected<std::vector<Entree>, std::error_code> lister_dossier(const fs::path& dossier) {
  Descripteur fd(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(derniere_erreur());
  const auto volume = volume_ouvert(fd.get());
  if (!volume) return std::unexpected(volume.error());
  auto flux = flux_de(std::move(fd));
  if (!flux) return std::unexpected(flux.error());
  const int racine = ::dirfd(flux->get());
  std::vector<Entree> entrees;
  while (const dirent* e = suivante(flux->get())) {
    struct statx etat {};
    if (etat_propre(racine, e->d_name, etat) != 0) {
      if (errno == ENOENT) continue;  // deleted since the listing was read
      return std::unexpected(derniere_erreur());
    }
    const GenreEntree genre = classer(etat, *volume);
    const std::uint64_t taille = genre == GenreEntree::Fichier ? etat.stx_size : 0;
    entrees.push_back({fs::path(e->d_name), genre, taille});
  }
  if (errno != 0) return std::unexpected(derniere_erreur());
  return entrees;
}

std::error_code supprimer_entree(const fs::path& chemin) {
  const std::string propre = sans_separateur_final(chemin);
  if (::unlink(propre.c_str()) == 0 || errno == ENOENT) return {};
  // Linux answers EISDIR for a folder, POSIX allows EPERM.
  if (errno != EISDIR && errno != EPERM) return derniere_erreur();
  const std::error_code premier = derniere_erreur();
  if (::rmdir(propre.c_str()) == 0 || errno == ENOENT) return {};
  return errno == ENOTDIR ? premier : derniere_erreur();
}

std::error_code supprimer_arbre(const fs::path& chemin) {
  LiberationDifferee liberation;
  return supprimer_arbre(chemin, liberation);
}

std::error_code supprimer_arbre(const fs::path& chemin, LiberationDifferee& liberation) {
  const auto genre = genre_entree(chemin);
  if (!genre) return genre.error();
  switch (*genre) {
    case GenreEntree::Absent: return {};
    case GenreEntree::AutreVolume: return code(EBUSY);
    case GenreEntree::Dossier: break;
    case GenreEntree::Fichier:
    case GenreEntree::Lien:
    case GenreEntree::Special: return liberation.supprimer(sans_separateur_final(chemin));
  }
  const fs::path propre = sans_separateur_final(chemin);
  const fs::path parent = propre.has_parent_path() ? propre.parent_path() : fs::path(".");
  Descripteur contenant(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (contenant.get() < 0) return derniere_erreur();
  const auto volume = volume_ouvert(contenant.get());
  if (!volume) return volume.error();
  return supprimer_dans(contenant.get(), propre.filename().c_str(), DT_DIR, *volume, liberation);
}

std::error_code renommer(const fs::path& source, const fs::path& cible) {
  if (::rename(source.c_str(), cible.c_str()) != 0) return derniere_erreur();
  return {};
}

bool erreur_autre_volume(const std::error_code& erreur) {
  return erreur.category() == std::system_category() && erreur.value() == EXDEV;
}

}  // namespace lanceur
