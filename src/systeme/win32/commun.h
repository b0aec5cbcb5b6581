// Helpers the Windows sources of the platform layer share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace lanceur::win32 {

inline std::error_code derniere_erreur() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// The root of a path text by Windows' rules, its final separator included
// when it has one: "C:\" or "C:" (drive-relative), "\" (rooted),
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", "\\.\device\";
// none for a relative name. `absolue` when the path names one file whatever
// the current drive and folder are.
struct RacineChemin {
  std::size_t longueur = 0;
  bool absolue = false;
};
RacineChemin racine_chemin(std::wstring_view texte);

// MAX_PATH less the room CreateDirectoryW keeps for an 8.3 name, less the
// NUL: the shortest limit among the calls the backend makes.
inline constexpr std::size_t LONGUEUR_SANS_PREFIXE = MAX_PATH - 12 - 1;

// The form of a path to hand to a system call. Up to LONGUEUR_SANS_PREFIXE
// units, the text as it stands; longer, its full path (as GetFullPathNameW
// makes it) in the "\\?\" form ("\\?\UNC\server\share\..." for a share),
// which the system takes up to 32,767 units whatever MAX_PATH says. A
// verbatim text is kept as given. Every path the backend hands to the
// system goes through here.
std::wstring forme_systeme(std::wstring_view chemin);
inline std::wstring forme_systeme(const std::wstring& chemin) {
  return forme_systeme(std::wstring_view(chemin));
}
inline std::wstring forme_systeme(const std::filesystem::path& chemin) {
  return forme_systeme(std::wstring_view(chemin.native()));
}

// The full path of `chemin` by GetFullPathNameW: resolved against the
// current drive and folder, "." and ".." and "/" made plain, trailing dots
// and spaces of the last name dropped. Nothing when the system can't.
std::optional<std::wstring> chemin_complet(std::wstring_view chemin);

// Closes a handle whichever way the caller leaves.
class Poignee {
 public:
  explicit Poignee(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Poignee() {
    if (valide()) ::CloseHandle(h_);
  }
  Poignee(Poignee&& autre) noexcept : h_(autre.h_) { autre.h_ = INVALID_HANDLE_VALUE; }
  Poignee(const Poignee&) = delete;
  Poignee& operator=(const Poignee&) = delete;
  bool valide() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  HANDLE relacher() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

// A name surrogate (symbolic link, junction, volume mounted on a folder): an
// entry that names another one and is never entered or deleted through.
inline bool est_substitut_de_nom(DWORD attributs, DWORD etiquette) {
  return (attributs & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(etiquette);
}

// The reparse tag of the entry itself, as its folder's listing gives it (0
// when it is none or can't be read).
DWORD etiquette_reparse(const std::filesystem::path& chemin);

// Whether the entry's own attributes make it a link (not followed).
bool est_lien(const std::filesystem::path& chemin, DWORD attributs);

// The path with its trailing separators removed, a root ("C:\", "\") keeping
// its own: without it "C:" would name the drive's current folder.
std::wstring sans_separateur_final(const std::filesystem::path& chemin);

// Opens `chemin` (links followed) for reading when it is a regular file,
// shared with every other reader, writer and deleter. A folder gives an error
// equal to std::errc::is_a_directory, a device or pipe one equal to
// std::errc::invalid_argument; `taille`, when given, receives the length.
std::expected<Poignee, std::error_code> ouvrir_fichier_regulier(const std::filesystem::path& chemin,
                                                                std::uint64_t* taille = nullptr);

// ERROR_STOPPED_ON_SYMLINK, which mingw-w64's headers lack: the answer to a
// write that meets a link it won't follow.
inline constexpr DWORD ERREUR_ARRET_SUR_LIEN = 681;

// Opens `chemin` for writing as a regular file, never through a link at its
// last name (FILE_FLAG_OPEN_REPARSE_POINT) and never a device: `nouveau`
// creates it (an entry there gives ERROR_FILE_EXISTS); otherwise a regular
// file there is truncated, a link gives ERREUR_ARRET_SUR_LIEN, a folder an
// error equal to std::errc::is_a_directory and any other kind one equal to
// std::errc::invalid_argument.
std::expected<Poignee, std::error_code> ouvrir_fichier_ecriture(const std::filesystem::path& chemin,
                                                                bool nouveau);

}  // namespace lanceur::win32
