#include "installation/ecriture_manifeste.h"

#include <string>
#include <vector>

#include "main/services/json.h"

namespace lanceur {
namespace {

// A JSON array of the objects `ecrire` writes for each element.
template <typename T, typename F>
std::string tableau(const std::vector<T>& elements, F ecrire) {
  std::string texte = "[";
  for (const T& element : elements) {
    if (texte.size() > 1) texte += ',';
    texte += ecrire(element);
  }
  texte += ']';
  return texte;
}

std::string ecrire_morceau(const Morceau& m) {
  return ObjetJson().texte("h", m.h).nombre("t", m.t).nombre("z", m.z).fermer();
}

std::string ecrire_fichier(const Fichier& f) {
  return ObjetJson()
      .texte("chemin", f.chemin)
      .nombre("taille", f.taille)
      .texte("sha256", f.sha256)
      .json("morceaux", tableau(f.morceaux, ecrire_morceau))
      .fermer();
}

}  // namespace

std::string serialiser_manifeste(const Manifeste& manifeste) {
  return ObjetJson()
      .texte("jeu", manifeste.jeu)
      .texte("version", manifeste.version)
      .texte("date", manifeste.date)
      .texte("executable", manifeste.executable)
      .json("fichiers", tableau(manifeste.fichiers, ecrire_fichier))
      .fermer();
}

std::filesystem::path chemin_json_nouveau(const std::filesystem::path& chemin) {
  std::filesystem::path p = chemin;
  p.replace_extension("json.nouveau");
  return p;
}

}  // namespace lanceur
