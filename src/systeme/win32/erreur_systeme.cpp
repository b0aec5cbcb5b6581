/*
 * Turns a std::error_code into a cause the program can act on and into a text to show. Both paths
 * choose by category first, because the same number means different things as a Windows code and
 * as an errno value. System codes go through the Windows message table, the rest through the C
 * library's texts. The functions keep no state, and codes without a known cause fall back to
 * Autre.
 */
#include "systeme/erreur_systeme.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace lanceur {

namespace {

// Windows messages end with a line break, which would spoil a text placed inside a sentence.
// strchr also matches the terminator of its list, so trailing NULs are removed too.
void retirer_blancs_finaux(std::string& texte) {
  while (!texte.empty() && std::strchr(" \t\n\r\f\v", texte.back()) != nullptr) texte.pop_back();
}

struct LibererLocal {
  void operator()(wchar_t* texte) const { ::LocalFree(texte); }
};

// The system's message table, default language, no inserts.
std::string message_windows(DWORD code) {
  // With ALLOCATE_BUFFER the system stores the address of its own buffer here, which is why the
  // address of this pointer is passed, cast, where a text buffer is expected.
  wchar_t* brut = nullptr;
  const DWORD longueur = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&brut), 0, nullptr);
  // Owns the buffer before any return below, so each path frees it with LocalFree, the counterpart
  // of the system's allocation.
  const std::unique_ptr<wchar_t, LibererLocal> message(brut);
  if (longueur == 0 || brut == nullptr) return "unknown error";
  // The first call measures and the second fills. The length is passed explicitly, so no final NUL
  // is counted in the result.
  const int taille =
      ::WideCharToMultiByte(CP_UTF8, 0, brut, static_cast<int>(longueur), nullptr, 0, nullptr, nullptr);
  std::string texte(static_cast<std::size_t>(taille > 0 ? taille : 0), '\0');
  if (taille > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, brut, static_cast<int>(longueur), texte.data(), taille, nullptr,
                          nullptr);
  return texte;
}

CauseFichier cause_windows(int code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return CauseFichier::Introuvable;
    case ERROR_ACCESS_DENIED: return CauseFichier::AccesRefuse;
    case ERROR_NOT_READY: return CauseFichier::DisqueNonPret;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return CauseFichier::FichierOccupe;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return CauseFichier::DisquePlein;
    default: return CauseFichier::Autre;
  }
}

// The C library's errno values, which std::filesystem reports for some of
// its failures in the generic category.
CauseFichier cause_errno(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR: return CauseFichier::Introuvable;
    case EACCES:
    case EPERM:
    case EROFS: return CauseFichier::AccesRefuse;
    case ENXIO:
    case ENODEV: return CauseFichier::DisqueNonPret;
    case EBUSY: return CauseFichier::FichierOccupe;
    case ENOSPC: return CauseFichier::DisquePlein;
    default: return CauseFichier::Autre;
  }
}

}  // namespace

bool porte_code_systeme(const std::error_code& erreur) {
  return erreur.category() == std::system_category() || erreur.category() == std::generic_category();
}

// The category decides how the value is read: 5 is ERROR_ACCESS_DENIED in the system category and
// gives AccesRefuse, but as an errno it is EIO and gives Autre.
CauseFichier cause_fichier(const std::error_code& erreur) {
  if (erreur.category() == std::system_category()) return cause_windows(erreur.value());
  if (erreur.category() == std::generic_category()) return cause_errno(erreur.value());
  return CauseFichier::Autre;
}

std::string message_systeme(const std::error_code& erreur) {
  std::string texte;
  if (erreur.category() == std::system_category()) {
    texte = message_windows(static_cast<DWORD>(erreur.value()));
  } else {
    char tampon[256] = {};
    // When strerror_s fails, the text stays empty.
    if (::strerror_s(tampon, sizeof tampon, erreur.value()) == 0) texte = tampon;
  }
  retirer_blancs_finaux(texte);
  return texte;
}

}  // namespace lanceur
