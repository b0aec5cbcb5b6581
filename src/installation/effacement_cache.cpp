#include "installation/effacement_cache.h"

#include <system_error>
#include <vector>

#include "systeme/entrees.h"

namespace lanceur {

namespace fs = std::filesystem;

void effacer_cache(const fs::path& dossier_telechargement, LiberationDifferee& liberation) {
  std::vector<fs::path> fichiers;
  // A link or a mounted volume in place of the folder is never entered.
  if (est_genre(dossier_telechargement, GenreEntree::Dossier, false)) {
    // Everything but regular files is left to supprimer_arbre, which never
    // follows a link nor enters another volume.
    if (auto entrees = lister_dossier(dossier_telechargement))
      for (const Entree& entree : *entrees)
        if (entree.genre == GenreEntree::Fichier) fichiers.push_back(dossier_telechargement / entree.nom);
  }
  for (const fs::path& f : fichiers) (void)liberation.supprimer(f);
  (void)supprimer_arbre(dossier_telechargement);
}

}  // namespace lanceur
