/*
 * Builds the compact JSON record that pairs a version with the name of its manifest, version
 * first.
 */
#include "publication/ecriture_version.h"

#include "main/services/json.h"

namespace lanceur {

std::string ecrire_version_serveur(const VersionServeur& version) {
  std::string s = "{\"version\":";
  ecrire_chaine_json(s, version.version);
  s += ",\"manifeste\":";
  ecrire_chaine_json(s, version.manifeste);
  s += '}';
  return s;
}

}  // namespace lanceur
