// Where the window shell keeps the application's per-user data.
#pragma once

#include <filesystem>

#include "main/services/resultat.h"

namespace lanceur {

class ResolveurChemins {
 public:
  virtual ~ResolveurChemins() = default;
  // The per-user data folder joined with the application identifier, or the
  // resolver's own error text.
  virtual Resultat<std::filesystem::path> dossier_donnees_application() const = 0;
};

}  // namespace lanceur
