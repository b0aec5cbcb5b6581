#include "systeme/entrees.h"

#include <windows.h>

#include <memory>
#include <string>

#include "systeme/win32/commun.h"

namespace lanceur {

namespace fs = std::filesystem;
using win32::derniere_erreur;

namespace {

// Windows 10 1709 on; mingw's headers name it only for a later target.
constexpr auto INFO_DISPOSITION_ETENDUE = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

std::error_code code(DWORD valeur) { return {static_cast<int>(valeur), std::system_category()}; }

// The codes by which the system says that nothing is there: the name, a
// folder on the way, the drive or the share.
bool est_absent(DWORD valeur) {
  switch (valeur) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return true;
    default: return false;
  }
}

std::wstring avec_separateur(std::wstring texte) {
  if (texte.empty() || (texte.back() != L'\\' && texte.back() != L'/')) texte += L'\\';
  return texte;
}

// A mount-point reparse point is a junction or a volume mounted on the
// folder; only the latter has a volume name.
bool est_volume_monte(const std::wstring& chemin) {
  wchar_t nom[64] = {};
  return ::GetVolumeNameForVolumeMountPointW(avec_separateur(win32::forme_systeme(chemin)).c_str(), nom,
                                             64) != 0;
}

GenreEntree classer(const std::wstring& chemin, DWORD attributs, DWORD etiquette) {
  if (win32::est_substitut_de_nom(attributs, etiquette)) {
    if (etiquette == IO_REPARSE_TAG_MOUNT_POINT && est_volume_monte(chemin)) return GenreEntree::AutreVolume;
    return GenreEntree::Lien;
  }
  if ((attributs & FILE_ATTRIBUTE_DIRECTORY) != 0) return GenreEntree::Dossier;
  if ((attributs & FILE_ATTRIBUTE_DEVICE) != 0) return GenreEntree::Special;
  return GenreEntree::Fichier;
}

struct FermerRecherche {
  void operator()(HANDLE h) const { ::FindClose(h); }
};
using Recherche = std::unique_ptr<void, FermerRecherche>;

// The listing of `dossier`, its first entry in `entree`; nothing (and the
// error) when it can't be opened.
std::expected<Recherche, std::error_code> ouvrir_liste(const std::wstring& dossier,
                                                       WIN32_FIND_DATAW& entree) {
  HANDLE h =
      ::FindFirstFileExW(win32::forme_systeme(avec_separateur(dossier) + L"*").c_str(), FindExInfoBasic,
                         &entree, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(derniere_erreur());
  return Recherche(h);
}

bool est_point(const wchar_t* nom) {
  return nom[0] == L'.' && (nom[1] == L'\0' || (nom[1] == L'.' && nom[2] == L'\0'));
}

// Deletes with POSIX semantics (the name goes at once, even while another
// program has the file open for deletion) and whatever the read-only
// attribute says.
std::error_code effacer_posix(const std::wstring& chemin) {
  win32::Poignee fichier(::CreateFileW(
      win32::forme_systeme(chemin).c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!fichier.valide()) return derniere_erreur();
  FILE_DISPOSITION_INFO_EX etendu{};
  etendu.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS |
                 FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;
  if (::SetFileInformationByHandle(fichier.get(), INFO_DISPOSITION_ETENDUE, &etendu, sizeof etendu))
    return {};
  // Older systems and Wine refuse the extended form (ERROR_INVALID_PARAMETER,
  // ERROR_NOT_SUPPORTED): clear the attribute on the same handle, then
  // delete the old way, and put the attribute back if that fails too.
  const DWORD refus = ::GetLastError();
  if (refus != ERROR_INVALID_PARAMETER && refus != ERROR_NOT_SUPPORTED && refus != ERROR_INVALID_FUNCTION)
    return code(refus);
  FILE_BASIC_INFO base{};
  if (!::GetFileInformationByHandleEx(fichier.get(), FileBasicInfo, &base, sizeof base))
    return derniere_erreur();
  const DWORD avant = base.FileAttributes;
  if ((avant & FILE_ATTRIBUTE_READONLY) != 0) {
    base.FileAttributes = avant & ~FILE_ATTRIBUTE_READONLY;
    if (base.FileAttributes == 0) base.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(fichier.get(), FileBasicInfo, &base, sizeof base))
      return derniere_erreur();
  }
  FILE_DISPOSITION_INFO simple{};
  simple.DeleteFile = TRUE;
  if (::SetFileInformationByHandle(fichier.get(), FileDispositionInfo, &simple, sizeof simple)) return {};
  const std::error_code erreur = derniere_erreur();
  if ((avant & FILE_ATTRIBUTE_READONLY) != 0) {
    base.FileAttributes = avant;
    ::SetFileInformationByHandle(fichier.get(), FileBasicInfo, &base, sizeof base);
  }
  return erreur;
}

// A file, or a link to a file: DeleteFileW, tried again past the read-only
// attribute when access is refused; the first error counts.
std::error_code effacer_fichier(const std::wstring& chemin) {
  if (::DeleteFileW(win32::forme_systeme(chemin).c_str())) return {};
  const DWORD premier = ::GetLastError();
  if (est_absent(premier)) return {};
  if (premier != ERROR_ACCESS_DENIED) return code(premier);
  if (!effacer_posix(chemin)) return {};
  return code(premier);
}

// An empty folder, or a link to a folder (the link itself).
std::error_code effacer_dossier(const std::wstring& chemin) {
  if (::RemoveDirectoryW(win32::forme_systeme(chemin).c_str())) return {};
  const DWORD premier = ::GetLastError();
  if (est_absent(premier)) return {};
  if (premier != ERROR_ACCESS_DENIED) return code(premier);
  if (!effacer_posix(chemin)) return {};
  return code(premier);
}

// A link is removed as a folder first, then as a file: only the second
// failure counts. Its target is never touched.
std::error_code effacer_lien(const std::wstring& chemin) {
  if (::RemoveDirectoryW(win32::forme_systeme(chemin).c_str())) return {};
  return effacer_fichier(chemin);
}

std::error_code effacer_genre(const std::wstring& chemin, GenreEntree genre);

// Passes over one folder's listing before its deletion gives up.
constexpr int PASSES_EFFACEMENT = 16;

// Deletes everything inside the folder `dossier`, then the folder.
std::error_code effacer_dossier_plein(const std::wstring& dossier) {
  // Deleting entries while the listing is read may skip some: the listing is
  // read again until a pass finds nothing. An entry whose deletion reports
  // success but stays (a mount point the system keeps, a file another
  // program holds open) would make that endless: the passes are counted.
  bool encore = true;
  for (int passe = 0; encore; ++passe) {
    if (passe == PASSES_EFFACEMENT) return code(ERROR_DIR_NOT_EMPTY);
    encore = false;
    WIN32_FIND_DATAW entree{};
    auto liste = ouvrir_liste(dossier, entree);
    if (!liste) {
      if (est_absent(static_cast<DWORD>(liste.error().value()))) return {};
      return liste.error();
    }
    do {
      if (est_point(entree.cFileName)) continue;
      encore = true;
      const std::wstring chemin = avec_separateur(dossier) + entree.cFileName;
      if (const std::error_code e =
              effacer_genre(chemin, classer(chemin, entree.dwFileAttributes, entree.dwReserved0)))
        return e;
    } while (::FindNextFileW(liste->get(), &entree));
    if (::GetLastError() != ERROR_NO_MORE_FILES) return derniere_erreur();
  }
  return effacer_dossier(dossier);
}

std::error_code effacer_genre(const std::wstring& chemin, GenreEntree genre) {
  switch (genre) {
    case GenreEntree::Absent: return {};
    // A volume mounted on a folder is a mount-point reparse point: removing
    // it as a link unmounts nothing but that folder, and enters nothing.
    case GenreEntree::AutreVolume:
    case GenreEntree::Lien: return effacer_lien(chemin);
    case GenreEntree::Dossier: {
      // Checked again right before it is entered: a folder swapped for a
      // link since the listing is unlinked, not followed.
      const auto encore = genre_entree(chemin);
      if (!encore) return encore.error();
      if (*encore != GenreEntree::Dossier) return effacer_genre(chemin, *encore);
      return effacer_dossier_plein(chemin);
    }
    case GenreEntree::Fichier:
    case GenreEntree::Special: return effacer_fichier(chemin);
  }
  return {};
}

}  // namespace

std::expected<GenreEntree, std::error_code> genre_entree(const fs::path& chemin) {
  const std::wstring propre = win32::sans_separateur_final(chemin);
  if (propre.empty()) return GenreEntree::Absent;
  WIN32_FILE_ATTRIBUTE_DATA donnees{};
  if (!::GetFileAttributesExW(win32::forme_systeme(propre).c_str(), GetFileExInfoStandard, &donnees)) {
    const DWORD erreur = ::GetLastError();
    if (est_absent(erreur)) return GenreEntree::Absent;
    return std::unexpected(code(erreur));
  }
  const DWORD etiquette =
      (donnees.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? win32::etiquette_reparse(propre) : 0;
  return classer(propre, donnees.dwFileAttributes, etiquette);
}

std::expected<GenreEntree, std::error_code> genre_cible(const fs::path& chemin) {
  if (chemin.empty()) return GenreEntree::Absent;
  // Opened with every link followed, and asked about what was opened.
  win32::Poignee cible(::CreateFileW(win32::forme_systeme(chemin).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!cible.valide()) {
    const DWORD erreur = ::GetLastError();
    if (est_absent(erreur) || erreur == ERROR_CANT_RESOLVE_FILENAME) return GenreEntree::Absent;
    return std::unexpected(code(erreur));
  }
  if (::GetFileType(cible.get()) != FILE_TYPE_DISK) return GenreEntree::Special;
  FILE_BASIC_INFO infos{};
  if (!::GetFileInformationByHandleEx(cible.get(), FileBasicInfo, &infos, sizeof infos))
    return std::unexpected(derniere_erreur());
  if ((infos.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return GenreEntree::Fichier;
  // A folder reached through a volume mounted on it.
  const auto propre = genre_entree(chemin);
  if (propre && *propre == GenreEntree::AutreVolume) return GenreEntree::AutreVolume;
  return GenreEntree::Dossier;
}

std::expected<bool, std::error_code> est_dossier_vide(const fs::path& dossier) {
  WIN32_FIND_DATAW entree{};
  auto liste = ouvrir_liste(dossier.native(), entree);
  if (!liste) return std::unexpected(liste.error());
  do {
    if (!est_point(entree.cFileName)) return false;
  } while (::FindNextFileW(liste->get(), &entree));
  if (::GetLastError() != ERROR_NO_MORE_FILES) return std::unexpected(derniere_erreur());
  return true;
}

std::expected<std::vector<Entree>, std::error_code> lister_dossier(const fs::path& dossier) {
  WIN32_FIND_DATAW entree{};
  auto liste = ouvrir_liste(dossier.native(), entree);
  if (!liste) return std::unexpected(liste.error());
  std::vector<Entree> entrees;
  do {
    if (est_point(entree.cFileName)) continue;
    const std::wstring chemin = avec_separateur(dossier.native()) + entree.cFileName;
    const GenreEntree genre = classer(chemin, entree.dwFileAttributes, entree.dwReserved0);
    const std::uint64_t taille =
        genre == GenreEntree::Fichier
            ? (static_cast<std::uint64_t>(entree.nFileSizeHigh) << 32) | entree.nFileSizeLow
            : 0;
    entrees.push_back({fs::path(entree.cFileName), genre, taille});
  } while (::FindNextFileW(liste->get(), &entree));
  if (::GetLastError() != ERROR_NO_MORE_FILES) return std::unexpected(derniere_erreur());
  return entrees;
}

std::error_code supprimer_entree(const fs::path& chemin) {
  const auto genre = genre_entree(chemin);
  if (!genre) return genre.error();
  const std::wstring propre = win32::sans_separateur_final(chemin);
  switch (*genre) {
    case GenreEntree::Absent: return {};
    case GenreEntree::AutreVolume: return code(ERROR_BUSY);  // removing it would unmount the volume
    case GenreEntree::Lien: return effacer_lien(propre);
    case GenreEntree::Dossier: return effacer_dossier(propre);
    case GenreEntree::Fichier:
    case GenreEntree::Special: return effacer_fichier(propre);
  }
  return {};
}

std::error_code supprimer_arbre(const fs::path& chemin) {
  const auto genre = genre_entree(chemin);
  if (!genre) return genre.error();
  return effacer_genre(win32::sans_separateur_final(chemin), *genre);
}

std::error_code supprimer_arbre(const fs::path& chemin, LiberationDifferee&) {
  return supprimer_arbre(chemin);
}

std::error_code renommer(const fs::path& source, const fs::path& cible) {
  // Write-through: the rename is on the disk when the call returns, as the
  // callers that publish a file by it need.
  if (!::MoveFileExW(win32::forme_systeme(source).c_str(), win32::forme_systeme(cible).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return derniere_erreur();
  return {};
}

bool erreur_autre_volume(const std::error_code& erreur) {
  return erreur.category() == std::system_category() && erreur.value() == ERROR_NOT_SAME_DEVICE;
}

}  // namespace lanceur
