#include "systeme/processus.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <type_traits>

#include "main/services/chemin_texte.h"
#include "systeme/win32/commun.h"

namespace lanceur {

namespace {

HANDLE poignee(std::intptr_t valeur) { return reinterpret_cast<HANDLE>(valeur); }
std::intptr_t valeur(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

// The program's own name is read up to the next space or quote pair without
// escapes (a file name holds no quote): quoted whole when it has a blank.
void ajouter_programme(std::wstring& ligne, const std::wstring& programme) {
  if (programme.find_first_of(L" \t") == std::wstring::npos && !programme.empty()) {
    ligne += programme;
    return;
  }
  ligne += L'"';
  ligne += programme;
  ligne += L'"';
}

// An argument as CommandLineToArgvW and the C runtime read it back: quoted
// when it is empty or holds a blank or a quote; inside quotes, backslashes
// are doubled before a quote and at the end, and a quote is escaped.
void ajouter_argument(std::wstring& ligne, const std::wstring& argument) {
  ligne += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    ligne += argument;
    return;
  }
  ligne += L'"';
  std::size_t barres = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++barres;
      continue;
    }
    if (c == L'"') {
      ligne.append(barres * 2 + 1, L'\\');
    } else {
      ligne.append(barres, L'\\');
    }
    barres = 0;
    ligne += c;
  }
  ligne.append(barres * 2, L'\\');
  ligne += L'"';
}

std::wstring ligne_de_commande(const std::wstring& programme, const std::vector<std::string>& arguments) {
  std::wstring ligne;
  ajouter_programme(ligne, programme);
  for (const std::string& argument : arguments) ajouter_argument(ligne, utf16_depuis_utf8(argument));
  return ligne;
}

// The standard handles the child gets: inheritable copies of the launcher's
// own, closed once the child has them. Only these are named to the system,
// so no other handle the launcher holds (files, pipes of its HTTP clients,
// other children) ever reaches the child.
class PoigneesStandard {
 public:
  PoigneesStandard() {
    const DWORD noms[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      const HANDLE propre = ::GetStdHandle(noms[i]);
      HANDLE copie = nullptr;
      if (propre == nullptr || propre == INVALID_HANDLE_VALUE ||
          !::DuplicateHandle(::GetCurrentProcess(), propre, ::GetCurrentProcess(), &copie, 0, TRUE,
                             DUPLICATE_SAME_ACCESS))
        continue;
      copies_[i] = copie;
      liste_[nombre_++] = copie;
    }
  }
  ~PoigneesStandard() {
    for (HANDLE copie : copies_)
      if (copie != nullptr) ::CloseHandle(copie);
  }
  PoigneesStandard(const PoigneesStandard&) = delete;
  PoigneesStandard& operator=(const PoigneesStandard&) = delete;
  HANDLE copie(int i) const { return copies_[i]; }
  HANDLE* liste() { return liste_; }
  DWORD nombre() const { return nombre_; }

 private:
  HANDLE copies_[3] = {};
  HANDLE liste_[3] = {};
  DWORD nombre_ = 0;
};

struct DetruireAttributs {
  void operator()(LPPROC_THREAD_ATTRIBUTE_LIST liste) const { ::DeleteProcThreadAttributeList(liste); }
};

// An attribute list that names the handles to inherit and nothing else.
class ListeHeritage {
 public:
  bool preparer(HANDLE* poignees, DWORD nombre) {
    SIZE_T taille = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &taille);
    memoire_ = std::make_unique<unsigned char[]>(taille);
    auto* liste = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoire_.get());
    if (!::InitializeProcThreadAttributeList(liste, 1, 0, &taille)) return false;
    liste_.reset(liste);
    return ::UpdateProcThreadAttribute(liste, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, poignees,
                                       nombre * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return liste_.get(); }

 private:
  std::unique_ptr<unsigned char[]> memoire_;
  std::unique_ptr<std::remove_pointer_t<LPPROC_THREAD_ATTRIBUTE_LIST>, DetruireAttributs> liste_;
};

}  // namespace

std::expected<Processus, std::error_code> Processus::demarrer(
    const std::filesystem::path& programme, const std::vector<std::string>& arguments,
    const std::optional<std::filesystem::path>& dossier) {
  const auto erreur = [](DWORD code) {
    return std::unexpected(std::error_code(static_cast<int>(code), std::system_category()));
  };
  if (programme.empty()) return erreur(ERROR_FILE_NOT_FOUND);

  // A bare name is found by the system's own search (the program's folder,
  // the system folders, PATH); any other path names the file exactly, a
  // relative one from the launcher's working folder.
  const std::wstring& texte = programme.native();
  const bool cherche = texte.find_first_of(L"\\/:") == std::wstring::npos;
  std::optional<std::wstring> complet;
  if (!cherche) {
    complet = win32::chemin_complet(texte);
    if (!complet) return erreur(::GetLastError());
  }
  std::wstring ligne = ligne_de_commande(complet.value_or(texte), arguments);

  // The standard handles are passed on; with none (a window program started
  // without redirection) the child has none either.
  PoigneesStandard standard;
  ListeHeritage heritage;
  const bool herite = standard.nombre() > 0;
  if (herite && !heritage.preparer(standard.liste(), standard.nombre())) return erreur(::GetLastError());
  STARTUPINFOEXW demarrage{};
  demarrage.StartupInfo.cb = sizeof demarrage;
  demarrage.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  demarrage.StartupInfo.hStdInput = standard.copie(0);
  demarrage.StartupInfo.hStdOutput = standard.copie(1);
  demarrage.StartupInfo.hStdError = standard.copie(2);
  demarrage.lpAttributeList = heritage.get();
  const std::wstring programme_systeme = complet ? win32::forme_systeme(*complet) : std::wstring();
  const std::wstring dossier_systeme = dossier ? win32::forme_systeme(*dossier) : std::wstring();
  PROCESS_INFORMATION infos{};
  if (!::CreateProcessW(complet ? programme_systeme.c_str() : nullptr, ligne.data(), nullptr, nullptr,
                        herite ? TRUE : FALSE, herite ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr,
                        dossier ? dossier_systeme.c_str() : nullptr, &demarrage.StartupInfo, &infos))
    return erreur(::GetLastError());
  return Processus(static_cast<int>(infos.dwProcessId), valeur(infos.hProcess), valeur(infos.hThread));
}

// Windows keeps no zombie: closing the handles is all the clean-up there is.
void Processus::liberer() {
  if (fil_ != -1) ::CloseHandle(poignee(fil_));
  if (poignee_ != -1) ::CloseHandle(poignee(poignee_));
  pid_ = -1;
  poignee_ = -1;
  fil_ = -1;
}

Processus::Fin Processus::recolter(bool bloquant) {
  if (code_) return Fin::Recolte;
  if (poignee_ == -1) return Fin::Inconnue;
  const DWORD attente = ::WaitForSingleObject(poignee(poignee_), bloquant ? INFINITE : 0);
  if (attente == WAIT_TIMEOUT) return Fin::EnCours;
  if (attente != WAIT_OBJECT_0) return Fin::Inconnue;
  DWORD code = 0;
  if (!::GetExitCodeProcess(poignee(poignee_), &code)) return Fin::Inconnue;
  code_ = static_cast<int>(code);
  return Fin::Recolte;
}

bool Processus::en_vie() {
  if (code_ || poignee_ == -1) return false;
  return recolter(false) == Fin::EnCours;
}

std::optional<int> Processus::attendre() {
  recolter(true);
  return code_;
}

void Processus::terminer() {
  if (code_ || poignee_ == -1) return;
  ::TerminateProcess(poignee(poignee_), 1);
}

}  // namespace lanceur
