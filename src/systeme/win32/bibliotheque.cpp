/*
 * Loads a DLL and looks up its symbols through an object that owns one module reference in
 * poignee_, null when it owns none. ouvrir() resolves the full path, loads the module, then pins
 * it, so that addresses given by symbole() can outlive the object.
 */
#include "systeme/bibliotheque.h"

#include <windows.h>

#include "main/services/erreurs.h"
#include "systeme/win32/commun.h"

namespace lanceur {

Resultat<Bibliotheque> Bibliotheque::ouvrir(const std::filesystem::path& chemin) {
  // LOAD_WITH_ALTERED_SEARCH_PATH needs an absolute path; with a relative one its behavior is
  // undefined.
  const std::optional<std::wstring> explicite = win32::chemin_complet(chemin.native());
  if (!explicite) return echec(texte_erreur(win32::derniere_erreur()));
  // The folder of the library is searched for what it needs, not the
  // program's working folder.
  HMODULE module =
      ::LoadLibraryExW(win32::forme_systeme(*explicite).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return echec(texte_erreur(win32::derniere_erreur()));
  // Pinned: its code stays mapped once the handle is released.
  HMODULE epingle = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(module), &epingle);
  return Bibliotheque(module);
}

Bibliotheque& Bibliotheque::operator=(Bibliotheque&& autre) noexcept {
  if (this != &autre) {
    // Gives back only this object's reference; a pinned module stays loaded until the process
    // ends.
    if (poignee_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(poignee_));
    poignee_ = autre.poignee_;
    autre.poignee_ = nullptr;
  }
  return *this;
}

Bibliotheque::~Bibliotheque() {
  if (poignee_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(poignee_));
}

// The name is case-sensitive. The caller must cast the address to the function's exact type,
// calling convention included.
Resultat<void*> Bibliotheque::symbole(const char* nom) const {
  FARPROC adresse = ::GetProcAddress(static_cast<HMODULE>(poignee_), nom);
  if (adresse == nullptr) return echec(texte_erreur(win32::derniere_erreur()));
  return reinterpret_cast<void*>(adresse);
}

}  // namespace lanceur
