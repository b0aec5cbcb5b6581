/*
 * Builds the manifest's JSON by appending to one string, with keys in a fixed order and no spaces.
 * Text passes through the JSON string writer, which supplies quotes and escapes, while numbers are
 * appended bare.
 */
#include "installation/ecriture_manifeste.h"

#include "main/services/json.h"

namespace lanceur {
namespace {

void cle(std::string& sortie, std::string_view nom) {
  ecrire_chaine_json(sortie, nom);
  sortie += ':';
}

}  // namespace

std::string serialiser_manifeste(const Manifeste& manifeste) {
  std::string s;
  s += '{';
  cle(s, "jeu");
  ecrire_chaine_json(s, manifeste.jeu);
  s += ',';
  cle(s, "version");
  ecrire_chaine_json(s, manifeste.version);
  s += ',';
  cle(s, "date");
  ecrire_chaine_json(s, manifeste.date);
  s += ',';
  cle(s, "executable");
  ecrire_chaine_json(s, manifeste.executable);
  s += ',';
  cle(s, "fichiers");
  s += '[';
  for (std::size_t i = 0; i < manifeste.fichiers.size(); ++i) {
    const Fichier& f = manifeste.fichiers[i];
    // The comma goes before each element but the first, so an empty list gives "[]" and none
    // trails.
    if (i > 0) s += ',';
    s += '{';
    cle(s, "chemin");
    ecrire_chaine_json(s, f.chemin);
    s += ',';
    cle(s, "taille");
    s += std::to_string(f.taille);
    s += ',';
    cle(s, "sha256");
    ecrire_chaine_json(s, f.sha256);
    s += ',';
    cle(s, "morceaux");
    s += '[';
    for (std::size_t j = 0; j < f.morceaux.size(); ++j) {
      const Morceau& m = f.morceaux[j];
      if (j > 0) s += ',';
      s += '{';
      cle(s, "h");
      ecrire_chaine_json(s, m.h);
      s += ',';
      cle(s, "t");
      s += std::to_string(m.t);
      s += ',';
      cle(s, "z");
      s += std::to_string(m.z);
      s += '}';
    }
    // Closes the piece list, then its file.
    s += "]}";
  }
  s += "]}";
  return s;
}

std::filesystem::path chemin_json_nouveau(const std::filesystem::path& chemin) {
  std::filesystem::path p = chemin;
  // Works on a copy and replaces only the last extension; a name without one, such as "jeu",
  // becomes "jeu.json.nouveau".
  p.replace_extension("json.nouveau");
  return p;
}

}  // namespace lanceur
