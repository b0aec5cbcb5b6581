#include "systeme/win32/commun.h"

#include <algorithm>

namespace lanceur::win32 {

namespace {

bool est_separateur(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the component that starts at `debut` ends; a verbatim path knows
// only "\" as a separator.
std::size_t fin_composant(std::wstring_view texte, std::size_t debut, bool verbatim) {
  while (debut < texte.size() && texte[debut] != L'\\' && (verbatim || texte[debut] != L'/')) ++debut;
  return debut;
}

std::size_t apres_separateur(std::wstring_view texte, std::size_t i, bool verbatim) {
  if (i < texte.size() && (texte[i] == L'\\' || (!verbatim && texte[i] == L'/'))) return i + 1;
  return i;
}

bool est_unc_verbatim(std::wstring_view texte) {
  if (texte.size() < 8 || texte[7] != L'\\') return false;
  for (std::size_t i = 0; i < 3; ++i)
    if ((texte[4 + i] | 0x20) != L"unc"[i]) return false;
  return true;
}

}  // namespace

RacineChemin racine_chemin(std::wstring_view texte) {
  const std::size_t n = texte.size();
  if (n >= 2 && est_separateur(texte[0]) && est_separateur(texte[1])) {
    if (n >= 4 && (texte[2] == L'?' || texte[2] == L'.') && est_separateur(texte[3])) {
      // "\\?\" is taken as written; "\\.\" is normalised like any path.
      const bool verbatim = texte[2] == L'?';
      if (verbatim && est_unc_verbatim(texte)) {
        const std::size_t serveur = apres_separateur(texte, fin_composant(texte, 8, true), true);
        return {apres_separateur(texte, fin_composant(texte, serveur, true), true), true};
      }
      return {apres_separateur(texte, fin_composant(texte, 4, verbatim), verbatim), true};
    }
    // A share: "\\server\share".
    const std::size_t serveur = apres_separateur(texte, fin_composant(texte, 2, false), false);
    return {apres_separateur(texte, fin_composant(texte, serveur, false), false), true};
  }
  const bool lettre = n >= 2 && texte[1] == L':' && ((texte[0] | 0x20) >= L'a' && (texte[0] | 0x20) <= L'z');
  if (lettre) return n >= 3 && est_separateur(texte[2]) ? RacineChemin{3, true} : RacineChemin{2, false};
  if (n >= 1 && est_separateur(texte[0])) return {1, false};
  return {0, false};
}

std::optional<std::wstring> chemin_complet(std::wstring_view chemin) {
  const std::wstring entree(chemin);
  DWORD taille = ::GetFullPathNameW(entree.c_str(), 0, nullptr, nullptr);
  // The length asked for first is enough unless the current folder changes
  // in between: two tries.
  for (int essai = 0; essai < 2 && taille > 0; ++essai) {
    std::wstring sortie(taille, L'\0');
    const DWORD ecrits = ::GetFullPathNameW(entree.c_str(), taille, sortie.data(), nullptr);
    if (ecrits == 0) break;
    if (ecrits < taille) {
      sortie.resize(ecrits);
      return sortie;
    }
    taille = ecrits;
  }
  return std::nullopt;
}

std::wstring forme_systeme(std::wstring_view chemin) {
  if (chemin.size() <= LONGUEUR_SANS_PREFIXE || chemin.starts_with(L"\\\\?\\")) return std::wstring(chemin);
  std::optional<std::wstring> complet = chemin_complet(chemin);
  if (!complet) return std::wstring(chemin);
  std::wstring& texte = *complet;
  if (texte.starts_with(L"\\\\?\\")) return texte;
  // The device namespace names the same objects in its verbatim form.
  if (texte.starts_with(L"\\\\.\\")) {
    texte[2] = L'?';
    return texte;
  }
  if (texte.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + texte.substr(2);
  return L"\\\\?\\" + texte;
}

DWORD etiquette_reparse(const std::filesystem::path& chemin) {
  WIN32_FIND_DATAW donnees{};
  HANDLE recherche = ::FindFirstFileExW(forme_systeme(sans_separateur_final(chemin)).c_str(), FindExInfoBasic,
                                        &donnees, FindExSearchNameMatch, nullptr, 0);
  if (recherche == INVALID_HANDLE_VALUE) return 0;
  ::FindClose(recherche);
  return (donnees.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? donnees.dwReserved0 : 0;
}

bool est_lien(const std::filesystem::path& chemin, DWORD attributs) {
  return (attributs & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(etiquette_reparse(chemin));
}

std::wstring sans_separateur_final(const std::filesystem::path& chemin) {
  std::wstring texte = chemin.native();
  const std::size_t racine = std::max<std::size_t>(racine_chemin(texte).longueur, 1);
  while (texte.size() > racine && est_separateur(texte.back())) texte.pop_back();
  return texte;
}

std::expected<Poignee, std::error_code> ouvrir_fichier_regulier(const std::filesystem::path& chemin,
                                                                std::uint64_t* taille) {
  // A folder can't be opened without the backup flag: tell it first.
  const std::wstring systeme = forme_systeme(chemin);
  const DWORD attributs = ::GetFileAttributesW(systeme.c_str());
  if (attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  Poignee fichier(::CreateFileW(systeme.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!fichier.valide()) return std::unexpected(derniere_erreur());
  // Opening a device or a pipe blocks nothing, but reading it might.
  if (::GetFileType(fichier.get()) != FILE_TYPE_DISK)
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  if (taille != nullptr) {
    LARGE_INTEGER longueur{};
    if (!::GetFileSizeEx(fichier.get(), &longueur)) return std::unexpected(derniere_erreur());
    *taille = static_cast<std::uint64_t>(longueur.QuadPart);
  }
  return fichier;
}

std::expected<Poignee, std::error_code> ouvrir_fichier_ecriture(const std::filesystem::path& chemin,
                                                                bool nouveau) {
  if (!nouveau) {
    const DWORD attributs = ::GetFileAttributesW(forme_systeme(chemin).c_str());
    if (attributs != INVALID_FILE_ATTRIBUTES) {
      if (est_lien(chemin, attributs))
        return std::unexpected(
            std::error_code(static_cast<int>(ERREUR_ARRET_SUR_LIEN), std::system_category()));
      if ((attributs & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    }
  }
  // A reparse point is opened as itself, never as what it names; the checks
  // after the opening catch one made in between.
  Poignee fichier(::CreateFileW(
      forme_systeme(chemin).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
      nouveau ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!fichier.valide()) return std::unexpected(derniere_erreur());
  if (::GetFileType(fichier.get()) != FILE_TYPE_DISK)
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  BY_HANDLE_FILE_INFORMATION infos{};
  if (!::GetFileInformationByHandle(fichier.get(), &infos)) return std::unexpected(derniere_erreur());
  if ((infos.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  if ((infos.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return std::unexpected(std::error_code(static_cast<int>(ERREUR_ARRET_SUR_LIEN), std::system_category()));
  return fichier;
}

}  // namespace lanceur::win32
