// A shared library opened while the program runs, for a part that only some
// runs need (the window shell): the program itself then does not depend on
// what that part pulls in.
#pragma once

#include <filesystem>

#include "main/services/resultat.h"

namespace lanceur {

class Bibliotheque {
 public:
  // The library at `chemin` exactly (no search path), with every symbol
  // bound at once; the system's description when it can't be opened. Its
  // code stays mapped after the handle closes: objects it made may outlive
  // the handle, and a toolkit it loads can't be unloaded.
  static Resultat<Bibliotheque> ouvrir(const std::filesystem::path& chemin);

  Bibliotheque(Bibliotheque&& autre) noexcept : poignee_(autre.poignee_) { autre.poignee_ = nullptr; }
  Bibliotheque& operator=(Bibliotheque&& autre) noexcept;
  Bibliotheque(const Bibliotheque&) = delete;
  Bibliotheque& operator=(const Bibliotheque&) = delete;
  ~Bibliotheque();

  // The address of the exported symbol `nom`, or the system's description.
  Resultat<void*> symbole(const char* nom) const;

 private:
  explicit Bibliotheque(void* poignee) : poignee_(poignee) {}
  void* poignee_;
};

}  // namespace lanceur
