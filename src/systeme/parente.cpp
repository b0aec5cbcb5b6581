#include "systeme/parente.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "main/services/separateur.h"
#include "systeme/chemins.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"
#include "systeme/identite.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

using Identites = std::unordered_set<IdentiteFichier, HachageIdentite>;

// Far more folders than a game holds; a tree larger than this is not walked
// to its end.
constexpr std::size_t DOSSIERS_MAX = 200'000;
constexpr std::size_t COMPOSANTS_MAX = 4096;

// The path itself or its nearest parent that the system enters as a folder,
// links followed.
std::optional<fs::path> dossier_existant(const fs::path& chemin) {
  fs::path courant = sans_separateur_final(chemin);
  for (std::size_t n = 0; n < COMPOSANTS_MAX && !courant.empty(); ++n) {
    if (est_un_dossier(genre_cible(courant).value_or(GenreEntree::Absent))) return courant;
    fs::path parent = chemin_parent(courant);
    if (parent == courant) break;
    courant = std::move(parent);
  }
  return std::nullopt;
}

// Whether a folder of the tree below `racine` (the root itself left out) has
// one of `cherchees` as its identity. Only the folders a deletion of `racine`
// would enter are walked: never a link, never another volume.
bool arbre_contient(const fs::path& racine, const Identites& cherchees) {
  std::vector<fs::path> a_lister{racine};
  std::size_t vus = 0;
  while (!a_lister.empty() && vus < DOSSIERS_MAX) {
    const fs::path dossier = std::move(a_lister.back());
    a_lister.pop_back();
    const auto entrees = lister_dossier(dossier);
    if (!entrees) continue;  // what can't be listed can't be deleted either
    for (const Entree& entree : *entrees) {
      if (entree.genre != GenreEntree::Dossier) continue;
      fs::path enfant = dossier / entree.nom;
      const auto identite = identite_fichier(enfant);
      if (identite && cherchees.contains(*identite)) return true;
      if (++vus >= DOSSIERS_MAX) break;
      a_lister.push_back(std::move(enfant));
    }
  }
  return false;
}

Parente par_les_cles(const fs::path& chemin, const fs::path& dossier) {
  const std::string cle = cle_chemin(chemin);
  const std::string cle_dossier = cle_chemin(dossier);
  const std::string separateur(1, static_cast<char>(fs::path::preferred_separator));
  if (cle == cle_dossier) return Parente::Meme;
  if (cle.starts_with(cle_dossier + separateur)) return Parente::Dedans;
  if (cle_dossier.starts_with(cle + separateur)) return Parente::Contient;
  return Parente::Aucune;
}

}  // namespace

Parente situer_dossier(const fs::path& chemin, const fs::path& dossier) {
  if (const Parente parente = par_les_cles(chemin, dossier); parente != Parente::Aucune) return parente;

  const auto identite_dossier = identite_fichier(dossier);
  const auto existant = dossier_existant(chemin);
  if (!identite_dossier || !existant) return Parente::Aucune;
  const std::vector<IdentiteFichier> contenants = identites_contenants(*existant);
  if (contenants.empty()) return Parente::Aucune;
  // Only a path that exists may be the folder itself or hold it; below a
  // folder that exists, a path that doesn't lies inside it.
  const bool chemin_existe = sans_separateur_final(chemin) == *existant;
  if (chemin_existe && contenants.front() == *identite_dossier) return Parente::Meme;
  for (const IdentiteFichier& identite : contenants)
    if (identite == *identite_dossier) return Parente::Dedans;

  // Another path to a folder of one tree (a bind mount, a mapped drive
  // letter) climbs to where that path is, never through the other folder:
  // only the other folder's tree shows it.
  if (arbre_contient(dossier, Identites(contenants.begin(), contenants.end()))) return Parente::Dedans;
  if (!chemin_existe) return Parente::Aucune;
  const std::vector<IdentiteFichier> contenants_dossier = identites_contenants(dossier);
  for (const IdentiteFichier& identite : contenants_dossier)
    if (identite == contenants.front()) return Parente::Contient;
  if (arbre_contient(chemin, Identites(contenants_dossier.begin(), contenants_dossier.end())))
    return Parente::Contient;
  return Parente::Aucune;
}

bool meme_volume(const fs::path& a, const fs::path& b) {
  const auto volume = [](const fs::path& chemin) -> std::optional<std::uint64_t> {
    const auto existant = dossier_existant(chemin);
    if (!existant) return std::nullopt;
    return montage_fichier(*existant);
  };
  return volume(a) == volume(b);
}

}  // namespace lanceur
