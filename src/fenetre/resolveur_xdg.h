// The per-user data folder of the application: the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) joined with the application identifier.
#pragma once

#include <string>

#include "fenetre/resolveur_chemins.h"

namespace lanceur {

// The resolver's text when the user's data folder can't be found.
inline constexpr std::string_view MSG_CHEMIN_INCONNU = "unknown path";

class ResolveurXdg final : public ResolveurChemins {
 public:
  explicit ResolveurXdg(std::string identifiant) : identifiant_(std::move(identifiant)) {}
  Resultat<std::filesystem::path> dossier_donnees_application() const override;

 private:
  std::string identifiant_;
};

}  // namespace lanceur
