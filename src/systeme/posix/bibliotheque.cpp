#include "systeme/bibliotheque.h"

#include <dlfcn.h>

#include <string>

namespace lanceur {

namespace {

std::string derniere_erreur(const char* par_defaut) {
  const char* texte = ::dlerror();
  return texte != nullptr ? texte : par_defaut;
}

}  // namespace

Resultat<Bibliotheque> Bibliotheque::ouvrir(const std::filesystem::path& chemin) {
  // A path without a slash would be searched for: make it explicit.
  const std::filesystem::path explicite = chemin.has_parent_path() ? chemin : "./" / chemin;
  void* poignee = ::dlopen(explicite.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (poignee == nullptr) return echec(derniere_erreur("the library can't be opened"));
  return Bibliotheque(poignee);
}

Bibliotheque& Bibliotheque::operator=(Bibliotheque&& autre) noexcept {
  if (this != &autre) {
    if (poignee_ != nullptr) ::dlclose(poignee_);
    poignee_ = autre.poignee_;
    autre.poignee_ = nullptr;
  }
  return *this;
}

Bibliotheque::~Bibliotheque() {
  if (poignee_ != nullptr) ::dlclose(poignee_);
}

Resultat<void*> Bibliotheque::symbole(const char* nom) const {
  ::dlerror();
  void* adresse = ::dlsym(poignee_, nom);
  if (adresse == nullptr) return echec(derniere_erreur("symbol not found"));
  return adresse;
}

}  // namespace lanceur
