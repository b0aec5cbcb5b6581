#include "systeme/faits.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "main/services/chemin_texte.h"
#include "systeme/chemins.h"
#include "systeme/win32/commun.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

constexpr DWORD TAMPON_CHEMIN = 1024;  // UTF-16 units, as the system facts ask

bool est_separateur(wchar_t c) { return c == L'\\' || c == L'/'; }

// Exists, is a directory with links followed, and is not itself a link.
bool est_dossier_existant(const fs::path& chemin) {
  const DWORD attributs = ::GetFileAttributesW(win32::forme_systeme(chemin).c_str());
  if (attributs == INVALID_FILE_ATTRIBUTES || (attributs & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  return !win32::est_lien(chemin, attributs);
}

// Full Unicode lower case. LCMapStringEx gives the simple mapping, one unit
// for one; the two letters whose full mapping differs in a path name are put
// right here: U+0130 becomes "i" + U+0307, and a capital sigma that ends a
// word becomes the final sigma.
std::wstring minuscules(std::wstring_view texte) {
  std::wstring sortie;
  if (!texte.empty()) {
    const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, texte.data(),
                                  static_cast<int>(texte.size()), nullptr, 0, nullptr, nullptr, 0);
    if (n <= 0) return std::wstring(texte);
    sortie.resize(static_cast<std::size_t>(n));
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, texte.data(), static_cast<int>(texte.size()),
                    sortie.data(), n, nullptr, nullptr, 0);
    if (sortie.size() != texte.size()) return sortie;
  }
  const auto est_lettre = [](wchar_t c) {
    WORD type = 0;
    return ::GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_ALPHA) != 0;
  };
  std::wstring complet;
  complet.reserve(sortie.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] == L'\u0130') {
      complet += L"i\u0307";
    } else if (texte[i] == L'\u03A3') {
      const bool apres_lettre = i > 0 && est_lettre(texte[i - 1]);
      const bool avant_lettre = i + 1 < texte.size() && est_lettre(texte[i + 1]);
      complet += apres_lettre && !avant_lettre ? L'\u03C2' : L'\u03C3';
    } else {
      complet += sortie[i];
    }
  }
  return complet;
}

// Up to the first NUL, all units when there is none.
std::wstring jusqu_au_nul(const wchar_t* tampon, std::size_t taille) {
  std::size_t n = 0;
  while (n < taille && tampon[n] != L'\0') ++n;
  return std::wstring(tampon, n);
}

// "\\?\UNC\server\share\" as "\\server\share\", "\\?\C:\" as "C:\"; a volume
// named by its GUID has no other form.
std::wstring sans_forme_verbatim(const std::wstring& texte) {
  if (texte.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + texte.substr(8);
  if (texte.starts_with(L"\\\\?\\") && texte.size() >= 6 && texte[5] == L':') return texte.substr(4);
  return texte;
}

}  // namespace

std::optional<fs::path> ancetre_existant(const fs::path& chemin) {
  fs::path courant = win32::sans_separateur_final(chemin);
  for (;;) {
    if (courant.empty()) return std::nullopt;
    if (est_dossier_existant(courant)) return courant;
    fs::path parent = chemin_parent(courant);
    if (parent == courant) return std::nullopt;
    courant = std::move(parent);
  }
}

std::optional<std::uint64_t> espace_libre(const fs::path& chemin) {
  const auto ancetre = ancetre_existant(chemin);
  if (!ancetre) return std::nullopt;
  std::wstring dossier = win32::forme_systeme(*ancetre);
  // A share's root is only understood with its final separator.
  if (dossier.starts_with(L"\\\\") && !est_separateur(dossier.back())) dossier += L'\\';
  ULARGE_INTEGER libre{};
  if (!::GetDiskFreeSpaceExW(dossier.c_str(), &libre, nullptr, nullptr)) return std::nullopt;
  return static_cast<std::uint64_t>(libre.QuadPart);
}

std::optional<std::string> racine_volume(const fs::path& chemin) {
  const auto ancetre = ancetre_existant(chemin);
  if (!ancetre) return std::nullopt;
  wchar_t tampon[TAMPON_CHEMIN] = {};
  const std::wstring systeme = win32::forme_systeme(*ancetre);
  if (!::GetVolumePathNameW(systeme.c_str(), tampon, TAMPON_CHEMIN)) return std::nullopt;
  std::wstring racine = jusqu_au_nul(tampon, TAMPON_CHEMIN);
  // A long path asked in the verbatim form is answered in it: its root is
  // given back in the form a short path of the same volume gets.
  if (systeme != ancetre->native()) racine = sans_forme_verbatim(racine);
  return utf8_depuis_utf16(minuscules(racine));
}

bool jeu_en_marche(const fs::path& dossier_jeu) {
  const std::string cle = cle_chemin(dossier_jeu) + "\\";
  win32::Poignee instantane(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!instantane.valide()) return false;
  PROCESSENTRY32W entree{};
  entree.dwSize = sizeof entree;
  for (BOOL encore = ::Process32FirstW(instantane.get(), &entree); encore;
       encore = ::Process32NextW(instantane.get(), &entree)) {
    // Processes of other users and protected ones can't be opened: not seen.
    win32::Poignee processus(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entree.th32ProcessID));
    if (!processus.valide()) continue;
    wchar_t tampon[TAMPON_CHEMIN] = {};
    DWORD taille = TAMPON_CHEMIN;
    if (!::QueryFullProcessImageNameW(processus.get(), 0, tampon, &taille)) continue;
    const std::string image = utf8_depuis_utf16(minuscules(std::wstring_view(tampon, taille)));
    if (image.starts_with(cle)) return true;
  }
  return false;
}

std::string cle_chemin(const fs::path& chemin) {
  std::wstring texte = chemin.native();
  for (wchar_t& c : texte)
    if (c == L'/') c = L'\\';
  while (!texte.empty() && texte.back() == L'\\') texte.pop_back();
  return utf8_depuis_utf16(minuscules(texte));
}

}  // namespace lanceur
