/*
 * Keeps the first server base it is given; later calls change nothing.
 */
#include "essai/base_serveur.h"

#include <mutex>

namespace lanceur {

void fixer_adresse_serveur(std::string base) {
  static std::once_flag une_fois;
  static std::string adresse;
  std::call_once(une_fois, [&] { adresse = std::move(base); });
}

}  // namespace lanceur
