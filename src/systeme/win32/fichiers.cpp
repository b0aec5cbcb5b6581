/*
 * Whole-file operations on Windows: reading with a size limit, measuring, writing, copying, and
 * creating a chain of folders. Failures come back as error codes or nullopt, with the Windows
 * error captured right after the call that failed. Paths handed directly to the system first go
 * through win32::forme_systeme. Copying is the one operation here that also flushes the file and
 * its folder to the disk; ecrire_fichier_entier ends at closing the handle.
 */
#include "systeme/fichiers.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "systeme/chemins.h"
#include "systeme/entrees.h"
#include "systeme/flux_fichier.h"
#include "systeme/win32/commun.h"

namespace lanceur {

std::expected<std::string, std::error_code> lire_fichier_entier(const std::filesystem::path& chemin,
                                                                std::uint64_t limite) {
  const std::error_code trop_long = std::make_error_code(std::errc::file_too_large);
  std::uint64_t taille = 0;
  auto fichier = win32::ouvrir_fichier_regulier(chemin, &taille);
  if (!fichier) return std::unexpected(fichier.error());
  // The size known at opening refuses a large file before any memory is reserved. The loop below
  // checks again, because the file can grow while it is read.
  if (taille > limite) return std::unexpected(trop_long);
  std::string contenu;
  contenu.reserve(static_cast<std::size_t>(taille));
  char tampon[65536];
  for (;;) {
    DWORD lus = 0;
    if (!::ReadFile(fichier->get(), tampon, sizeof tampon, &lus, nullptr))
      return std::unexpected(win32::derniere_erreur());
    // A successful read of zero bytes is the end of the file, so an empty file gives an empty
    // string and not an error.
    if (lus == 0) return contenu;
    // The content never exceeds the limit, so this subtraction can't wrap, as adding lus to the
    // size might near the top of the range. With a limit of 10 and 8 bytes held, a read of 3
    // exceeds the 2 left and is refused.
    if (lus > limite - contenu.size()) return std::unexpected(trop_long);
    contenu.append(tampon, lus);
  }
}

std::optional<std::uint64_t> taille_fichier(const std::filesystem::path& chemin) {
  // Attributes only, links followed; a folder needs the backup flag to open.
  win32::Poignee fichier(::CreateFileW(win32::forme_systeme(chemin).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // The disk test turns away pipes and devices such as the console, which have no meaningful size.
  if (!fichier.valide() || ::GetFileType(fichier.get()) != FILE_TYPE_DISK) return std::nullopt;
  FILE_STANDARD_INFO infos{};
  if (!::GetFileInformationByHandleEx(fichier.get(), FileStandardInfo, &infos, sizeof infos) ||
      infos.Directory)
    return std::nullopt;
  return static_cast<std::uint64_t>(infos.EndOfFile.QuadPart);
}

// No mode bits are reported here, whatever the path. Likewise ajouter_droits succeeds without
// touching the file, so its success doesn't show that any right was changed.
std::optional<std::filesystem::perms> droits_fichier(const std::filesystem::path&) { return std::nullopt; }

std::error_code ajouter_droits(const std::filesystem::path&, std::filesystem::perms) { return {}; }

std::error_code ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu) {
  auto fichier = win32::ouvrir_fichier_ecriture(chemin, false);
  if (!fichier) return fichier.error();
  std::error_code erreur;
  // The handle leaves its owner so that CloseHandle can be called by hand and its failure
  // reported. From here to that call there must be no early return, or the handle leaks.
  HANDLE brut = fichier->relacher();
  while (!contenu.empty() && !erreur) {
    // WriteFile takes a 32-bit count, so the content goes in pieces of at most 1 GiB: 2.5 GiB is
    // asked for as 1, 1 and 0.5.
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(contenu.size(), 1u << 30));
    DWORD ecrits = 0;
    if (!::WriteFile(brut, contenu.data(), morceau, &ecrits, nullptr))
      erreur = win32::derniere_erreur();
    else
      contenu.remove_prefix(ecrits);
  }
  // The handle is closed even after a failed write, and the first error is the one kept.
  if (!::CloseHandle(brut) && !erreur) erreur = win32::derniere_erreur();
  return erreur;
}

std::error_code dupliquer_fichier(const std::filesystem::path& source, const std::filesystem::path& cible) {
  const std::wstring source_systeme = win32::forme_systeme(source);
  const std::wstring cible_systeme = win32::forme_systeme(cible);
  // The source is checked before the target is removed, so a missing source, a link or a folder
  // leaves the old target in place.
  const DWORD attributs = ::GetFileAttributesW(source_systeme.c_str());
  if (attributs == INVALID_FILE_ATTRIBUTES) return win32::derniere_erreur();
  if (win32::est_lien(source, attributs))
    return {static_cast<int>(win32::ERREUR_ARRET_SUR_LIEN), std::system_category()};
  if ((attributs & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::make_error_code(std::errc::is_a_directory);
  // The copy refuses an existing target, so the old one goes first. If another process creates the
  // target in between, the copy fails instead of overwriting it.
  if (auto erreur = supprimer_entree(cible)) return erreur;
  if (!::CopyFileExW(source_systeme.c_str(), cible_systeme.c_str(), nullptr, nullptr, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS))
    return win32::derniere_erreur();
  // The copy keeps the source's read-only attribute, which would refuse the
  // write access a flush needs (and later every replacement): cleared.
  const DWORD copie = ::GetFileAttributesW(cible_systeme.c_str());
  if (copie == INVALID_FILE_ATTRIBUTES) return win32::derniere_erreur();
  if ((copie & FILE_ATTRIBUTE_READONLY) != 0 &&
      !::SetFileAttributesW(cible_systeme.c_str(), copie & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
    return win32::derniere_erreur();
  // Reopened with write access because FlushFileBuffers requires it. The reparse flag opens a link
  // put at this path itself instead of following it to another file.
  win32::Poignee fichier(::CreateFileW(cible_systeme.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!fichier.valide() || !::FlushFileBuffers(fichier.get())) return win32::derniere_erreur();
  // The file's data is on the disk by now; flushing the folder does the same for its new entry. An
  // error from here on leaves the copy in place.
  return synchroniser_dossier(chemin_parent(cible));
}

std::error_code creer_dossiers(const std::filesystem::path& chemin) {
  const std::error_code occupe{ERROR_ALREADY_EXISTS, std::system_category()};
  // The missing folders, deepest first, up to the first that exists; the
  // walk ends at the root (the library's own walk misreads shares and
  // verbatim paths, and hands long paths to the system unprefixed).
  std::vector<std::filesystem::path> absents;
  for (std::filesystem::path courant = win32::sans_separateur_final(chemin); !courant.empty();) {
    const DWORD attributs = ::GetFileAttributesW(win32::forme_systeme(courant).c_str());
    if (attributs != INVALID_FILE_ATTRIBUTES) {
      // A file standing where a folder is needed, at the path itself or above it, stops everything
      // before a single folder is created.
      if ((attributs & FILE_ATTRIBUTE_DIRECTORY) == 0) return occupe;
      break;
    }
    absents.push_back(courant);
    std::filesystem::path parent = chemin_parent(courant);
    // A root is its own parent; without this test a missing drive would keep the loop running
    // forever.
    if (parent == courant) break;
    courant = std::move(parent);
  }
  // Parents must exist before their children, so the list is walked backwards: for C:\a\b\c with
  // only C:\a present it holds C:\a\b\c then C:\a\b, and C:\a\b is created first.
  for (auto dossier = absents.rbegin(); dossier != absents.rend(); ++dossier) {
    const std::wstring systeme = win32::forme_systeme(*dossier);
    if (::CreateDirectoryW(systeme.c_str(), nullptr)) continue;
    // Saved before the attributes are queried, since that call can replace the last error.
    const std::error_code erreur = win32::derniere_erreur();
    // Made meanwhile by another: fine when it is a folder.
    const DWORD attributs = ::GetFileAttributesW(systeme.c_str());
    if (erreur.value() == ERROR_ALREADY_EXISTS && attributs != INVALID_FILE_ATTRIBUTES &&
        (attributs & FILE_ATTRIBUTE_DIRECTORY) != 0)
      continue;
    // Folders already created by this call are not removed on failure.
    return erreur;
  }
  return {};
}

}  // namespace lanceur
