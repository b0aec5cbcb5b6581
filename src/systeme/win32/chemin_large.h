// Helpers of the Windows backend: wide texts of paths and the last error.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lanceur::win32 {

inline std::error_code derniere_erreur() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Closes a handle whichever way the caller leaves.
class Poignee {
 public:
  explicit Poignee(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Poignee() {
    if (valide()) ::CloseHandle(h_);
  }
  Poignee(const Poignee&) = delete;
  Poignee& operator=(const Poignee&) = delete;
  bool valide() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// A name surrogate (symbolic link, junction, volume mounted on a folder): an
// entry that names another one and is never entered or deleted through.
inline bool est_substitut_de_nom(DWORD attributs, DWORD etiquette) {
  return (attributs & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(etiquette);
}

// The reparse tag of the entry itself (0 when it is none or can't be read).
inline DWORD etiquette_reparse(const std::filesystem::path& chemin) {
  WIN32_FIND_DATAW donnees{};
  HANDLE recherche =
      ::FindFirstFileExW(chemin.c_str(), FindExInfoBasic, &donnees, FindExSearchNameMatch, nullptr, 0);
  if (recherche == INVALID_HANDLE_VALUE) return 0;
  ::FindClose(recherche);
  return (donnees.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? donnees.dwReserved0 : 0;
}

// Whether the entry's own attributes make it a link (not followed).
inline bool est_lien(const std::filesystem::path& chemin, DWORD attributs) {
  return (attributs & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(etiquette_reparse(chemin));
}

}  // namespace lanceur::win32
