#include "systeme/environnement.h"

#include <cstdlib>

#include "main/services/chemin_texte.h"

namespace lanceur {

std::optional<std::string> variable_environnement(const char* nom) {
  const char* valeur = std::getenv(nom);
  if (valeur == nullptr || !est_utf8_valide(valeur)) return std::nullopt;
  return std::string(valeur);
}

}  // namespace lanceur
