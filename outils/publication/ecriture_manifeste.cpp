/*
 * Builds the JSON text of the publication records by appending to one string, with no JSON tree in
 * between. Texts go through ecrire_chaine_json, which adds them in JSON form, while sizes are
 * written as bare numbers. Key order is fixed by the order of the appends, so equal records give
 * identical text.
 */
#include "publication/ecriture_manifeste.h"

#include "main/services/json.h"

namespace lanceur {

std::string ecrire_manifeste(const Manifeste& manifeste) {
  std::string s;
  s += "{\"jeu\":";
  ecrire_chaine_json(s, manifeste.jeu);
  s += ",\"version\":";
  ecrire_chaine_json(s, manifeste.version);
  s += ",\"date\":";
  ecrire_chaine_json(s, manifeste.date);
  s += ",\"executable\":";
  ecrire_chaine_json(s, manifeste.executable);
  s += ",\"fichiers\":[";
  // The comma goes before every element but the first, so an empty list gives "[]" and no comma
  // trails.
  bool premier_fichier = true;
  for (const Fichier& f : manifeste.fichiers) {
    if (!premier_fichier) s += ',';
    premier_fichier = false;
    s += "{\"chemin\":";
    ecrire_chaine_json(s, f.chemin);
    s += ",\"taille\":" + std::to_string(f.taille);
    s += ",\"sha256\":";
    ecrire_chaine_json(s, f.sha256);
    s += ",\"morceaux\":[";
    // Declared inside the loop, so each file's piece list starts again without a comma.
    bool premier_morceau = true;
    for (const Morceau& m : f.morceaux) {
      if (!premier_morceau) s += ',';
      premier_morceau = false;
      s += "{\"h\":";
      ecrire_chaine_json(s, m.h);
      s += ",\"t\":" + std::to_string(m.t) + ",\"z\":" + std::to_string(m.z) + "}";
    }
    s += "]}";
  }
  s += "]}";
  return s;
}

std::string ecrire_version_serveur(const VersionServeur& version) {
  std::string s = "{\"version\":";
  ecrire_chaine_json(s, version.version);
  s += ",\"manifeste\":";
  ecrire_chaine_json(s, version.manifeste);
  s += '}';
  return s;
}

}  // namespace lanceur
