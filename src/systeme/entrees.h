// What an entry of a folder is, and the deletions and renames that act on it.
// The one place that decides whether the launcher enters a folder, opens a
// file, or leaves the entry alone: a link (a symbolic link or a junction,
// whatever it points at), a folder where another volume is mounted, or a
// special file (a named pipe, a socket, a device). Walks built on these calls
// never follow a link and never leave the volume they started on.
//
// Errors are the system's own codes in std::system_category (errno values
// here, Windows error codes there), kept as the system gave them so messages
// can describe them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <vector>

#include "systeme/liberation_differee.h"

namespace lanceur {

enum class GenreEntree : std::uint8_t {
  Absent,       // nothing at the path, or a component before the last is not a folder
  Dossier,      // a real folder on the same volume as the folder holding it: to enter
  Fichier,      // a regular file: to open
  Lien,         // a symbolic link or junction, never followed: to leave or unlink
  AutreVolume,  // a folder where another volume is mounted: never entered
  Special,      // a named pipe, socket or device: never opened
};

// The kind of the entry itself: a link at the end of `chemin` is not
// followed (trailing separators are ignored so they can't make it followed);
// links in the folders before it are. The volume is compared with the folder
// holding the entry; the root of the file system is a Dossier. An error only
// when the system can't tell (no right to look into the folder holding it).
std::expected<GenreEntree, std::error_code> genre_entree(const std::filesystem::path& chemin);

// The kind of what `chemin` names with every link followed: never Lien (a
// link that leads nowhere is Absent). A folder is AutreVolume when a volume
// is mounted on the folder the links lead to. What "exists" means for a
// path: any kind but Absent.
std::expected<GenreEntree, std::error_code> genre_cible(const std::filesystem::path& chemin);

// A folder, whether or not another volume is mounted on it: what the system
// would enter.
inline bool est_un_dossier(GenreEntree genre) {
  return genre == GenreEntree::Dossier || genre == GenreEntree::AutreVolume;
}

// Whether `chemin` names something with links followed, whatever it is;
// false when the system can't tell.
inline bool existe(const std::filesystem::path& chemin) {
  const auto genre = genre_cible(chemin);
  return genre && *genre != GenreEntree::Absent;
}

// Whether the kind of `chemin` (genre_entree, or genre_cible when `suivre`)
// is `genre`; false when the system can't tell.
inline bool est_genre(const std::filesystem::path& chemin, GenreEntree genre, bool suivre) {
  const auto trouve = suivre ? genre_cible(chemin) : genre_entree(chemin);
  return trouve && *trouve == genre;
}

struct Entree {
  std::filesystem::path nom;  // a single name inside the listed folder
  GenreEntree genre = GenreEntree::Absent;
  std::uint64_t taille = 0;  // the length of a Fichier; 0 for every other kind

  bool operator==(const Entree&) const = default;
};

// Every entry of the folder `dossier` ("." and ".." left out) in the system's
// listing order, each classed as genre_entree would class it (never Absent:
// an entry that vanishes while the listing is read is left out). Links in
// `dossier` itself are followed: the caller decides about the folder before
// listing it. Any failure to open or read the listing, or to tell an entry's
// kind, is the error.
std::expected<std::vector<Entree>, std::error_code> lister_dossier(const std::filesystem::path& dossier);

// Whether the folder `dossier` (links followed) holds no entry at all; only
// the first entry is read, so a large folder answers at once.
std::expected<bool, std::error_code> est_dossier_vide(const std::filesystem::path& dossier);

// Deletes one entry: a file, a special file, a link (the link itself, never
// its target) or an empty folder. Nothing at the path is success. A folder
// that is not empty, or one where a volume is mounted, is the system's error
// (ENOTEMPTY / EBUSY here).
std::error_code supprimer_entree(const std::filesystem::path& chemin);

// Deletes `chemin` and everything below it. Links met are unlinked
// themselves, never followed, and a link at `chemin` is unlinked. A folder
// where another volume is mounted, met inside or at `chemin`, is never
// entered nor emptied. Where the system removes such a mount point like a
// link (a mount-point reparse point on Windows), it is removed so; where it
// can't (POSIX: a mount point is busy while mounted), the deletion stops there
// with an error that decrire_erreur_fichier describes as a file used by
// another program (EBUSY here), so callers give their can't-delete message.
// Otherwise the deletion stops at the first entry it can't delete, with that
// error; what was deleted before stays deleted. Nothing at the path is
// success.
std::error_code supprimer_arbre(const std::filesystem::path& chemin);
// The same, the files' space given back by `liberation` (which may outlive
// the call, to serve several deletions).
std::error_code supprimer_arbre(const std::filesystem::path& chemin, LiberationDifferee& liberation);

// Renames `source` to `cible` in one step, replacing a file at `cible`. The
// system's error is returned unchanged; erreur_autre_volume tells the one a
// rename between two volumes gives, for callers that then copy instead.
// Durable once the folders of both names are flushed (synchroniser_dossier);
// Windows writes it through before returning (MOVEFILE_WRITE_THROUGH).
std::error_code renommer(const std::filesystem::path& source, const std::filesystem::path& cible);

// Whether `erreur` is the system's refusal to rename across volumes (EXDEV
// here, ERROR_NOT_SAME_DEVICE there).
bool erreur_autre_volume(const std::error_code& erreur);

}  // namespace lanceur
