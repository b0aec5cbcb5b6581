// The written form of the publication records: compact JSON, keys in
// declaration order, the launcher's string escapes.
#pragma once

#include <string>

#include "installation/manifeste.h"

namespace lanceur {

std::string ecrire_manifeste(const Manifeste& manifeste);
std::string ecrire_version_serveur(const VersionServeur& version);

}  // namespace lanceur
