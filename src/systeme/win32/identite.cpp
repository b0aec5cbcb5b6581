/*
 * Identifies files by volume serial number and file index instead of by path, so two spellings of
 * one file, or two hard links to it, compare equal. Every query opens the path without access
 * rights and with links followed, then reads the handle's information. For the chain of containing
 * folders, the path is first resolved by the system, then shortened one component at a time down
 * to its root.
 */
#include "systeme/identite.h"

#include <windows.h>

#include <string>

#include "systeme/win32/commun.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

// Far more than any path has components.
constexpr std::size_t COMPOSANTS_MAX = 4096;

// No access asked, links followed; folders need the backup flag to open.
win32::Poignee ouvrir_sans_acces(const fs::path& chemin) {
  return win32::Poignee(::CreateFileW(win32::forme_systeme(chemin).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The handle is closed on return, so the result describes what the path led to at that moment and
// doesn't keep the file from being replaced afterwards.
std::optional<BY_HANDLE_FILE_INFORMATION> informations(const fs::path& chemin) {
  const win32::Poignee fichier = ouvrir_sans_acces(chemin);
  if (!fichier.valide()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION infos{};
  if (!::GetFileInformationByHandle(fichier.get(), &infos)) return std::nullopt;
  return infos;
}

// The path the system resolved the handle to ("\\?\C:\…", "\\?\UNC\…"):
// links, junctions and drive letters made with SUBST resolved.
std::wstring chemin_final(HANDLE fichier) {
  std::wstring tampon(MAX_PATH, L'\0');
  // The path can change between two calls, for instance by a rename, so a larger buffer may again
  // be too short. After four tries the result is empty, which the caller takes as a failure.
  for (int essai = 0; essai < 4; ++essai) {
    const DWORD n = ::GetFinalPathNameByHandleW(fichier, tampon.data(), static_cast<DWORD>(tampon.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < tampon.size()) {
      tampon.resize(n);
      return tampon;
    }
    tampon.resize(n + 1);  // n counts the final NUL when the buffer is short
  }
  return {};
}

// The length of the root of a final path: "\\?\C:\", "\\?\UNC\server\share\"
// or "\\?\Volume{…}\".
std::size_t longueur_racine(const std::wstring& chemin) {
  constexpr std::wstring_view VERBATIM = L"\\\\?\\";
  constexpr std::wstring_view RESEAU = L"\\\\?\\UNC\\";
  std::size_t debut = VERBATIM.size();
  std::size_t composants = 1;
  if (chemin.starts_with(RESEAU)) {
    debut = RESEAU.size();
    composants = 2;
  } else if (!chemin.starts_with(VERBATIM)) {
    return chemin.size();
  }
  // In \\?\C:\a the search starts at 4, finds the separator at 6 and returns 7. In
  // \\?\UNC\srv\part\x it starts at 8 and passes two separators, at 11 and 16, to return 17.
  std::size_t fin = debut;
  for (std::size_t i = 0; i < composants; ++i) {
    fin = chemin.find(L'\\', fin);
    if (fin == std::wstring::npos) return chemin.size();
    ++fin;
  }
  return fin;
}

}  // namespace

std::optional<IdentiteFichier> identite_fichier(const fs::path& chemin) {
  const auto infos = informations(chemin);
  if (!infos) return std::nullopt;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // Halves 1 and 2 give 0x100000002.
  return IdentiteFichier{infos->dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(infos->nFileIndexHigh) << 32) | infos->nFileIndexLow};
}

// The folder itself comes first and the root last. A folder that can't be opened gives an empty
// list, and a failure higher up ends the list early.
std::vector<IdentiteFichier> identites_contenants(const fs::path& dossier) {
  std::wstring courant;
  {
    const win32::Poignee fichier = ouvrir_sans_acces(dossier);
    if (!fichier.valide()) return {};
    courant = chemin_final(fichier.get());
  }
  if (courant.empty()) return {};
  const std::size_t racine = longueur_racine(courant);
  std::vector<IdentiteFichier> identites;
  for (std::size_t n = 0; n < COMPOSANTS_MAX; ++n) {
    const auto identite = identite_fichier(courant);
    if (!identite) break;
    identites.push_back(*identite);
    if (courant.size() <= racine) break;
    const std::size_t separateur = courant.find_last_of(L'\\');
    // The cut never goes below the root, whose final separator must stay. With a root of 7,
    // \\?\C:\a\b becomes \\?\C:\a, then \\?\C:\, where the loop ends.
    courant.resize(separateur == std::wstring::npos || separateur < racine ? racine : separateur);
  }
  return identites;
}

// The volume's serial number stands for the mount, and matches the first part of identite_fichier
// for the same path.
std::optional<std::uint64_t> montage_fichier(const fs::path& chemin) {
  const auto infos = informations(chemin);
  if (!infos) return std::nullopt;
  return infos->dwVolumeSerialNumber;
}

}  // namespace lanceur
