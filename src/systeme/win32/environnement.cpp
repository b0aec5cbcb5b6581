/*
 * Reads an environment variable as UTF-8: the name is widened, the value fetched into a growing
 * buffer, checked as UTF-16, then converted. An unset variable and a malformed value both give
 * nullopt, while a variable set to nothing gives an empty string.
 */
#include "systeme/environnement.h"

#include <windows.h>

#include "main/services/chemin_texte.h"

namespace lanceur {

namespace {

bool est_utf16_bien_forme(std::wstring_view texte) {
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const wchar_t c = texte[i];
    // A low surrogate met here has no high one before it, since a valid pair is skipped whole
    // below: D83D DE00 passes, DE00 alone fails.
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= texte.size() || texte[i + 1] < 0xDC00 || texte[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> variable_environnement(const char* nom) {
  const std::wstring nom_large = utf16_depuis_utf8(nom);
  std::wstring valeur(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n =
        ::GetEnvironmentVariableW(nom_large.c_str(), valeur.data(), static_cast<DWORD>(valeur.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      valeur.clear();  // set and empty
      break;
    }
    // On success n leaves out the NUL, so it stays below the size. A value of 64 units answers 65
    // to the first call, and the second returns 64 in a buffer of 65.
    if (n < valeur.size()) {
      valeur.resize(n);
      break;
    }
    valeur.resize(n);  // n counts the final NUL here
  }
  if (!est_utf16_bien_forme(valeur)) return std::nullopt;
  return utf8_depuis_utf16(valeur);
}

}  // namespace lanceur
