// Stand-in for the process-wide server base until the HTTP layer provides it.
#pragma once

#include <string>

namespace lanceur {

void fixer_adresse_serveur(std::string base);

}  // namespace lanceur
