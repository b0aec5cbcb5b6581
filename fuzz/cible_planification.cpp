// Manifest paths and the install plan: the first byte chooses between one
// path joined under the game folder and a whole manifest planned against an
// empty game folder. Whatever the server names, nothing may land outside
// the folder or on the folder itself.
#include <filesystem>
#include <random>

#include "commun.h"
#include "installation/chemin_jeu.h"
#include "installation/lecture_manifeste.h"
#include "installation/planification.h"

namespace fs = std::filesystem;
using namespace lanceur;
using lanceur::fuzz::verifier;

namespace {

// The random part of the name keeps concurrent runs in separate folders. "jeu" is created with it,
// so the game folder exists and starts empty.
struct DossierFuzz {
  fs::path chemin;
  DossierFuzz() {
    std::random_device alea;
    chemin = fs::temp_directory_path() / ("fuzz-planification-" + std::to_string(alea()));
    fs::create_directories(chemin / "jeu");
  }
  ~DossierFuzz() {
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the process.
    std::error_code ec;
    fs::remove_all(chemin, ec);
  }
};

const fs::path& jeu() {
  static DossierFuzz d;
  static const fs::path chemin = d.chemin / "jeu";
  return chemin;
}

// Compares paths by their text alone, without touching the disk. With the base "/t/jeu",
// "/t/jeu/a/b" gives "a/b" and passes; "/t/x" gives "../x" and the base itself gives ".", both
// refused. An empty result means that no relative path exists, as between different roots.
bool strictement_dedans(const fs::path& base, const fs::path& chemin) {
  if (chemin.lexically_normal() != chemin) return false;
  const auto relatif = chemin.lexically_relative(base);
  return !relatif.empty() && *relatif.begin() != ".." && *relatif.begin() != ".";
}

void chemin(std::string_view texte) {
  const auto joint = joindre_chemin(jeu(), texte);
  if (joint) verifier(strictement_dedans(jeu(), *joint), "a joined path stays inside the game folder");
}

void plan(std::string_view texte) {
  const auto serveur = manifeste_depuis_json(texte);
  if (!serveur) return;
  const auto a_ecrire = lister_fichiers_a_ecrire(jeu(), std::nullopt, serveur->fichiers, false);
  if (!a_ecrire) return;
  for (const Fichier& f : *a_ecrire)
    verifier(strictement_dedans(jeu(), jeu() / f.chemin), "a planned file is inside the game folder");
  // Without a local manifest, the index is built from the server's manifest and the game folder
  // alone.
  const IndexMorceaux index = indexer_morceaux_locaux(jeu(), std::nullopt, *serveur);
  for (const auto& [h, place] : index)
    verifier(strictement_dedans(jeu(), place.fichier), "an indexed piece is inside");
  const auto morceaux = lister_morceaux_a_telecharger(*a_ecrire, index, jeu() / "lanceur-telechargement");
  const std::uint64_t besoin = calculer_besoin(*a_ecrire, morceaux);
  // Checked both ways: even a plan made only of zero-length files must ask for some space.
  verifier(a_ecrire->empty() == (besoin == 0), "space is needed exactly when something is written");
  // A need of UINT64_MAX passes whatever the size of the download.
  verifier(besoin >= taille_a_telecharger(morceaux) || besoin == UINT64_MAX, "the need covers the download");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  // The empty input has already returned, so the subtraction can't wrap.
  const std::string_view corps = fuzz::texte(donnees + 1, taille - 1);
  if (donnees[0] % 2 == 0)
    chemin(corps);
  else
    plan(corps);
  return 0;
}
