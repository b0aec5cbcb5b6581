#include "systeme/processus.h"

#include <windows.h>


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
  std::error_code ec;
  const std::wstring chemin = cherche ? texte : std::filesystem::absolute(programme, ec).native();
  if (ec) return erreur(static_cast<DWORD>(ec.value()));
  std::wstring ligne = ligne_de_commande(chemin, arguments);

  // The standard handles are passed on as they are; with none (a window
  // program started without redirection) the child has none either.
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESTDHANDLES;
  demarrage.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  demarrage.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  demarrage.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION infos{};
  if (!::CreateProcessW(cherche ? nullptr : chemin.c_str(), ligne.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        dossier ? dossier->c_str() : nullptr, &demarrage, &infos))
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
