#include "systeme/dossiers_connus.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "main/services/erreurs.h"
#include "systeme/win32/commun.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

struct LibererTache {
  void operator()(wchar_t* texte) const { ::CoTaskMemFree(texte); }
};

using GetTempPath2W_t = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W (a folder of the user's own, also for a process running as
// SYSTEM) exists from Windows 11 and recent Windows 10 builds on; older
// systems, mingw's import library and Wine lack it.
GetTempPath2W_t chercher_get_temp_path2() {
  HMODULE noyau = ::GetModuleHandleW(L"kernel32.dll");
  if (noyau == nullptr) return nullptr;
  return reinterpret_cast<GetTempPath2W_t>(reinterpret_cast<void*>(::GetProcAddress(noyau, "GetTempPath2W")));
}

}  // namespace

Resultat<fs::path> dossier_donnees_utilisateur() {
  wchar_t* brut = nullptr;
  const HRESULT resultat = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &brut);
  const std::unique_ptr<wchar_t, LibererTache> chemin(brut);
  if (FAILED(resultat) || brut == nullptr) {
    const std::error_code erreur(HRESULT_CODE(resultat), std::system_category());
    return echec("the local application-data folder is unknown (" + texte_erreur(erreur) + ")");
  }
  return fs::path(brut);
}

Resultat<fs::path> dossier_temporaire_utilisateur() {
  static_assert(MAX_PATH + 1 <= 1024);
  wchar_t tampon[MAX_PATH + 1] = {};
  const GetTempPath2W_t get_temp_path2 = chercher_get_temp_path2();
  const DWORD longueur =
      get_temp_path2 != nullptr ? get_temp_path2(MAX_PATH + 1, tampon) : ::GetTempPathW(MAX_PATH + 1, tampon);
  if (longueur == 0 || longueur > MAX_PATH)
    return echec("the temporary folder is unknown (" + texte_erreur(win32::derniere_erreur()) + ")");
  return fs::path(std::wstring(tampon, longueur));
}

std::optional<fs::path> chemin_executable() {
  std::wstring tampon(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0) return std::nullopt;
    if (n < tampon.size()) {
      tampon.resize(n);
      return fs::path(tampon);
    }
    if (tampon.size() >= 32768) return std::nullopt;  // the longest path Windows has
    tampon.resize(tampon.size() * 2);
  }
}

std::uint32_t id_processus() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

fs::path programme_gestionnaire_fichiers() {
  // The system's own answer, not the environment's %SystemRoot%, which the
  // caller's environment may hold as anything.
  wchar_t tampon[MAX_PATH + 1] = {};
  const UINT n = ::GetSystemWindowsDirectoryW(tampon, MAX_PATH + 1);
  const fs::path windows =
      n > 0 && n <= MAX_PATH ? fs::path(std::wstring(tampon, n)) : fs::path(L"C:\\Windows");
  return windows / L"explorer.exe";
}

}  // namespace lanceur
