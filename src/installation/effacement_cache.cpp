#include "installation/effacement_cache.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "systeme/entrees.h"

namespace lanceur {

namespace fs = std::filesystem;

void effacer_cache(const fs::path& dossier_telechargement) {
  std::vector<fs::path> fichiers;
  // A link or a mounted volume in place of the folder is never entered.
  if (est_genre(dossier_telechargement, GenreEntree::Dossier, false)) {
    // Everything but regular files is left to supprimer_arbre, which never
    // follows a link nor enters another volume.
    if (auto entrees = lister_dossier(dossier_telechargement))
      for (const Entree& entree : *entrees)
        if (entree.genre == GenreEntree::Fichier) fichiers.push_back(dossier_telechargement / entree.nom);
  }
  std::atomic<std::size_t> suivant{0};
  const auto effacer = [&] {
    for (std::size_t i; (i = suivant.fetch_add(1)) < fichiers.size();) (void)supprimer_entree(fichiers[i]);
  };
  {
    std::vector<std::jthread> effaceurs;
    try {
      for (int i = 1; i < EFFACEURS_CACHE; ++i) effaceurs.emplace_back(effacer);
    } catch (const std::system_error&) {
      // Fewer threads: the ones started and this one share the list.
    }
    effacer();
  }
  (void)supprimer_arbre(dossier_telechargement);
}

}  // namespace lanceur
