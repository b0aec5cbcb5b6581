// The written form of "version.json": compact JSON, keys in declaration
// order, the launcher's string escapes.
#pragma once

#include <string>

#include "installation/manifeste.h"

namespace lanceur {

std::string ecrire_version_serveur(const VersionServeur& version);

}  // namespace lanceur
