#include "systeme/chemins.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "main/services/chemin_texte.h"
#include "systeme/win32/commun.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

bool est_separateur(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the last name of `texte` (no trailing separator) begins, after its
// root of `racine` units.
std::size_t debut_nom_final(std::wstring_view texte, std::size_t racine) {
  // A verbatim path knows only "\" as a separator.
  const bool verbatim = texte.starts_with(L"\\\\?\\");
  std::size_t debut = texte.size();
  while (debut > racine && texte[debut - 1] != L'\\' && (verbatim || texte[debut - 1] != L'/')) --debut;
  return debut;
}

}  // namespace

bool est_chemin_absolu(const fs::path& chemin) { return win32::racine_chemin(chemin.native()).absolue; }

std::optional<fs::path> chemin_absolu(const fs::path& chemin) {
  if (chemin.native().starts_with(L"\\\\?\\")) return chemin;
  std::optional<std::wstring> complet = win32::chemin_complet(chemin.native());
  if (!complet) return std::nullopt;
  return fs::path(std::move(*complet));
}

fs::path chemin_parent(const fs::path& chemin) {
  const std::wstring texte = win32::sans_separateur_final(chemin);
  const std::size_t racine = win32::racine_chemin(texte).longueur;
  if (texte.size() <= racine) return texte;
  std::size_t fin = debut_nom_final(texte, racine);
  // The parent of "a\\b" is "a", not "a\".
  while (fin > racine && est_separateur(texte[fin - 1])) --fin;
  return texte.substr(0, fin);
}

fs::path nom_final(const fs::path& chemin) {
  const std::wstring texte = win32::sans_separateur_final(chemin);
  const std::size_t racine = win32::racine_chemin(texte).longueur;
  if (texte.size() <= racine) return {};
  return texte.substr(debut_nom_final(texte, racine));
}

bool est_nom_de_peripherique(std::string_view nom) {
  // The system reads the part before the first dot, its trailing spaces gone.
  std::string_view tronc = nom.substr(0, nom.find('.'));
  while (!tronc.empty() && tronc.back() == ' ') tronc.remove_suffix(1);
  std::string minuscules(tronc);
  for (char& c : minuscules)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (minuscules == "con" || minuscules == "prn" || minuscules == "aux" || minuscules == "nul") return true;
  return minuscules.size() == 4 && (minuscules.starts_with("com") || minuscules.starts_with("lpt")) &&
         minuscules[3] >= '0' && minuscules[3] <= '9';
}

std::string cle_nom_relatif(std::string_view chemin) {
  std::string sans_fins;
  sans_fins.reserve(chemin.size());
  for (std::size_t debut = 0;;) {
    const std::size_t fin = std::min(chemin.find('/', debut), chemin.size());
    std::string_view partie = chemin.substr(debut, fin - debut);
    while (!partie.empty() && (partie.back() == '.' || partie.back() == ' ')) partie.remove_suffix(1);
    sans_fins += partie;
    if (fin == chemin.size()) break;
    sans_fins += '/';
    debut = fin + 1;
  }
  std::wstring texte = utf16_depuis_utf8(sans_fins);
  if (!texte.empty()) {
    // One unit for one: the simple mapping, as the file systems' own table.
    std::wstring majuscules(texte.size(), L'\0');
    const int n =
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, texte.data(), static_cast<int>(texte.size()),
                        majuscules.data(), static_cast<int>(majuscules.size()), nullptr, nullptr, 0);
    if (n > 0) texte.assign(majuscules.data(), static_cast<std::size_t>(n));
  }
  return utf8_depuis_utf16(texte);
}

}  // namespace lanceur
