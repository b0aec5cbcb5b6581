#include "systeme/win32/commun.h"

namespace lanceur::win32 {

namespace {

bool est_separateur(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

DWORD etiquette_reparse(const std::filesystem::path& chemin) {
  WIN32_FIND_DATAW donnees{};
  HANDLE recherche = ::FindFirstFileExW(sans_separateur_final(chemin).c_str(), FindExInfoBasic, &donnees,
                                        FindExSearchNameMatch, nullptr, 0);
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
  while (texte.size() > 1 && est_separateur(texte.back())) {
    if (texte.size() == 3 && texte[1] == L':') break;
    texte.pop_back();
  }
  return texte;
}

std::expected<Poignee, std::error_code> ouvrir_fichier_regulier(const std::filesystem::path& chemin,
                                                                std::uint64_t* taille) {
  // A folder can't be opened without the backup flag: tell it first.
  const DWORD attributs = ::GetFileAttributesW(chemin.c_str());
  if (attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  Poignee fichier(::CreateFileW(chemin.c_str(), GENERIC_READ,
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
    const DWORD attributs = ::GetFileAttributesW(chemin.c_str());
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
  Poignee fichier(::CreateFileW(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                nouveau ? CREATE_NEW : CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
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
