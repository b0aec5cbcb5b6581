#include "installation/effacement_cache.h"

#include <system_error>

#include "systeme/entrees.h"

namespace lanceur {

namespace fs = std::filesystem;

void effacer_cache(const fs::path& dossier_telechargement, LiberationDifferee& liberation) {
  // A link or a mounted volume in place of the folder is never entered.
  if (est_genre(dossier_telechargement, GenreEntree::Dossier, false)) {
    // Everything but regular files is left to supprimer_arbre, which never
    // follows a link nor enters another volume. Each path is joined as it is
    // deleted: a cache of 200,000 pieces made some 140 MiB of joined paths.
    if (auto entrees = lister_dossier(dossier_telechargement))
      for (const Entree& entree : *entrees)
        if (entree.genre == GenreEntree::Fichier)
          (void)liberation.supprimer(dossier_telechargement / entree.nom);
  }
  (void)supprimer_arbre(dossier_telechargement);
}

}  // namespace lanceur
