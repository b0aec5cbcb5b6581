/*
 * Sequential reading and writing over Windows handles, and flushing of folders and whole trees. A
 * stream owns one handle, stored as an integer where -1 means none; moving hands it over and
 * leaves -1 behind, so it is closed once. For a durable file the order is ecrire, synchroniser,
 * fermer, then synchroniser_dossier on its parent for the entry. synchroniser_volume instead walks
 * a tree and flushes its files one by one.
 */
#include "systeme/flux_fichier.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "systeme/win32/commun.h"

namespace lanceur {

namespace {

HANDLE poignee(std::intptr_t valeur) { return reinterpret_cast<HANDLE>(valeur); }

// INVALID_HANDLE_VALUE is -1 as an integer, so the reset makes a second close, or the destructor
// after a move, do nothing.
void fermer_poignee(std::intptr_t& valeur) {
  if (valeur != -1) ::CloseHandle(poignee(valeur));
  valeur = -1;
}

// Each file of the tree written to the disk; links, junctions and volumes
// mounted inside are left alone, as every walk of the game folder does.
std::error_code vider_arbre(const std::wstring& dossier) {
  WIN32_FIND_DATAW entree{};
  HANDLE recherche = ::FindFirstFileExW(win32::forme_systeme(dossier + L"\\*").c_str(), FindExInfoBasic,
                                        &entree, FindExSearchNameMatch, nullptr, 0);
  if (recherche == INVALID_HANDLE_VALUE) return win32::derniere_erreur();
  std::error_code erreur;
  do {
    const std::wstring_view nom = entree.cFileName;
    if (nom == L"." || nom == L"..") continue;
    // Tested before the directory attribute, because a junction carries that attribute too and
    // would be descended into. For a reparse point, dwReserved0 holds its tag.
    if (win32::est_substitut_de_nom(entree.dwFileAttributes, entree.dwReserved0)) continue;
    const std::wstring chemin = dossier + L"\\" + std::wstring(nom);
    if ((entree.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // In a do-while loop, continue jumps to the condition, so an error from the subfolder ends
      // this walk as well and no later result can overwrite it.
      erreur = vider_arbre(chemin);
      continue;
    }
    win32::Poignee fichier(::CreateFileW(win32::forme_systeme(chemin).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!fichier.valide() || !::FlushFileBuffers(fichier.get())) erreur = win32::derniere_erreur();
  } while (!erreur && ::FindNextFileW(recherche, &entree));
  // Without an error the loop ends only when FindNextFileW returns false, so the last error is its
  // own: ERROR_NO_MORE_FILES is the normal end. It must be read before FindClose, which may change
  // it.
  if (!erreur && ::GetLastError() != ERROR_NO_MORE_FILES) erreur = win32::derniere_erreur();
  ::FindClose(recherche);
  return erreur;
}

}  // namespace

std::expected<FichierLecture, std::error_code> FichierLecture::ouvrir(const std::filesystem::path& chemin) {
  auto fichier = win32::ouvrir_fichier_regulier(chemin);
  if (!fichier) return std::unexpected(fichier.error());
  // The stream takes over the handle; without relacher, the local owner would close it on return.
  return FichierLecture(reinterpret_cast<std::intptr_t>(fichier->relacher()));
}

FichierLecture::FichierLecture(FichierLecture&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, -1)) {}

FichierLecture& FichierLecture::operator=(FichierLecture&& autre) noexcept {
  // Without this test, moving a stream onto itself would close its handle and leave it empty.
  if (this != &autre) {
    fermer_poignee(poignee_);
    poignee_ = std::exchange(autre.poignee_, -1);
  }
  return *this;
}

FichierLecture::~FichierLecture() { fermer_poignee(poignee_); }

// Returns the number of bytes read, which may be less than the buffer holds; 0 means the end of
// the file, or an empty buffer. One call asks for 1 GiB at most, so a caller wanting more has to
// loop.
std::expected<std::size_t, std::error_code> FichierLecture::lire(std::span<std::byte> tampon) {
  const DWORD demande = static_cast<DWORD>(std::min<std::size_t>(tampon.size(), 1u << 30));
  DWORD lus = 0;
  if (!::ReadFile(poignee(poignee_), tampon.data(), demande, &lus, nullptr)) {
    // Some reads report the end as an error instead of zero bytes; both become 0 for the caller.
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(win32::derniere_erreur());
  }
  return lus;
}

std::error_code FichierLecture::aller_a(std::uint64_t decalage) {
  // The system takes a signed offset, so a value above INT64_MAX would turn negative in the cast.
  // An offset past the end is accepted, and the next read then returns 0.
  if (decalage > static_cast<std::uint64_t>(INT64_MAX))
    return {ERROR_INVALID_PARAMETER, std::system_category()};
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(decalage);
  if (!::SetFilePointerEx(poignee(poignee_), position, nullptr, FILE_BEGIN)) return win32::derniere_erreur();
  return {};
}

// Windows files have no mode bits: a new file gets the folder's rights.
std::expected<FichierEcriture, std::error_code> FichierEcriture::creer(const std::filesystem::path& chemin,
                                                                       std::filesystem::perms) {
  auto fichier = win32::ouvrir_fichier_ecriture(chemin, false);
  if (!fichier) return std::unexpected(fichier.error());
  return FichierEcriture(reinterpret_cast<std::intptr_t>(fichier->relacher()));
}

// Differs from creer only in the true passed to the opening function; the rights are ignored in
// both.
std::expected<FichierEcriture, std::error_code> FichierEcriture::creer_nouveau(
    const std::filesystem::path& chemin, std::filesystem::perms) {
  auto fichier = win32::ouvrir_fichier_ecriture(chemin, true);
  if (!fichier) return std::unexpected(fichier.error());
  return FichierEcriture(reinterpret_cast<std::intptr_t>(fichier->relacher()));
}

FichierEcriture::FichierEcriture(FichierEcriture&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, -1)) {}

FichierEcriture& FichierEcriture::operator=(FichierEcriture&& autre) noexcept {
  if (this != &autre) {
    fermer_poignee(poignee_);
    poignee_ = std::exchange(autre.poignee_, -1);
  }
  return *this;
}

FichierEcriture::~FichierEcriture() { fermer_poignee(poignee_); }

// Returns success only once every byte has been accepted, going on from where a partial write
// stopped. On an error, the earlier pieces may already be in the file.
std::error_code FichierEcriture::ecrire(std::span<const std::byte> octets) {
  while (!octets.empty()) {
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size(), 1u << 30));
    DWORD ecrits = 0;
    if (!::WriteFile(poignee(poignee_), octets.data(), morceau, &ecrits, nullptr))
      return win32::derniere_erreur();
    octets = octets.subspan(ecrits);
  }
  return {};
}

// Has to be called before fermer, which gives up the handle that the flush needs.
std::error_code FichierEcriture::synchroniser() {
  if (!::FlushFileBuffers(poignee(poignee_))) return win32::derniere_erreur();
  return {};
}

void FichierEcriture::commencer_ecriture_disque(std::uint64_t, std::uint64_t) {
  // No early writeback to start for an ordinary handle: FlushFileBuffers
  // does it all.
}

// The destructor closes too but has no way to report a failure, so call this when the result
// matters. The handle is forgotten before it is closed: a failed close is not tried again, and a
// second call returns success.
std::error_code FichierEcriture::fermer() {
  const std::intptr_t valeur = std::exchange(poignee_, -1);
  if (valeur != -1 && !::CloseHandle(poignee(valeur))) return win32::derniere_erreur();
  return {};
}

std::error_code synchroniser_volume(const std::filesystem::path& chemin) {
  // Windows has no flush of a whole volume for an ordinary user.
  std::wstring dossier = chemin.native();
  while (dossier.size() > 1 && (dossier.back() == L'\\' || dossier.back() == L'/')) dossier.pop_back();
  return vider_arbre(dossier);
}

std::error_code synchroniser_dossier(const std::filesystem::path& chemin) {
  // A folder opens only with the backup flag, and its flush needs the write
  // right on the handle.
  win32::Poignee dossier(::CreateFileW(win32::forme_systeme(win32::sans_separateur_final(chemin)).c_str(),
                                       GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!dossier.valide() || !::FlushFileBuffers(dossier.get())) {
    // The code may come from the opening or from the flush; both are judged by the same list
    // below.
    const DWORD code = ::GetLastError();
    // The answers of file systems that don't flush folders (FAT, network
    // shares, Wine): their entries reach the disk with the volume's metadata.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
        code == ERROR_INVALID_PARAMETER || code == ERROR_INVALID_HANDLE)
      return {};
    return {static_cast<int>(code), std::system_category()};
  }
  return {};
}

}  // namespace lanceur
