/*
 * Holds the language flag and copies the text it selects.
 */
#include "main/services/langue.h"

namespace lanceur {

std::atomic<bool> ANGLAIS{true};

std::string choisir_texte(std::string_view anglais_, std::string_view francais) {
  return std::string(anglais() ? anglais_ : francais);
}

}  // namespace lanceur
