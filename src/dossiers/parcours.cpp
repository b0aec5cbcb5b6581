/*
 * Walks a folder tree recursively, either to add up its size or to list the files a move must
 * copy. Both walks skip symbolic links, so they stay inside the tree. They differ on errors: the
 * size keeps what it could count, while the listing stops and fails, because a missed file would
 * make an incomplete copy.
 */
#include "dossiers/parcours.h"

#include "dossiers/contexte.h"
#include "dossiers/nature_chemin.h"
#include "main/services/erreurs.h"

namespace lanceur {

namespace fs = std::filesystem;

// A folder that can't be opened counts as 0, so the result may be lower than the real size.
std::uint64_t taille_dossier(const fs::path& dossier) {
  std::error_code erreur;
  fs::directory_iterator it(dossier, erreur);
  std::uint64_t somme = 0;
  // An entry the listing can't read ends the listing here; what was counted stays.
  for (; !erreur && it != fs::directory_iterator(); it.increment(erreur)) {
    std::error_code erreur_entree;
    const fs::file_type genre = it->symlink_status(erreur_entree).type();
    if (erreur_entree || genre == fs::file_type::symlink) continue;
    if (genre == fs::file_type::directory) {
      somme += taille_dossier(it->path());
    } else {
      const std::uintmax_t taille = it->file_size(erreur_entree);
      if (!erreur_entree) somme += taille;
    }
  }
  return somme;
}

namespace {

std::string illisible(const std::error_code& erreur) {
  return choisir(MSG_DOSSIER_JEU_ILLISIBLE, texte_erreur(erreur));
}

}  // namespace

// Appends to the list in directory order; after a failure it still holds the files found before
// it. The root stays the same through the recursion, which keeps the paths relative to the game
// folder.
Resultat<void> lister_fichiers(const fs::path& racine, const fs::path& dossier,
                               std::vector<FichierACopier>& liste) {
  static const fs::path cache{NOM_TELECHARGEMENT};
  static const fs::path copie_en_cours{NOM_COPIE_EN_COURS};

  std::error_code erreur;
  fs::directory_iterator it(dossier, erreur);
  if (erreur) return echec(illisible(erreur));
  while (it != fs::directory_iterator()) {
    const fs::directory_entry& entree = *it;
    const fs::path relatif = entree.path().lexically_relative(racine);
    // Only entries directly under the root match: "lanceur-telechargement" is left out with all
    // its content, but "a/lanceur-telechargement" is listed.
    if (relatif != cache && relatif != copie_en_cours) {
      std::error_code erreur_entree;
      const fs::file_type genre = entree.symlink_status(erreur_entree).type();
      if (erreur_entree) return echec(illisible(erreur_entree));
      if (genre == fs::file_type::directory) {
        if (auto sous = lister_fichiers(racine, entree.path(), liste); !sous) return sous;
      } else if (genre != fs::file_type::symlink) {
        // Only regular files have a length; anything else is carried as empty.
        const std::uintmax_t taille = entree.file_size(erreur_entree);
        liste.push_back({relatif, erreur_entree ? 0 : static_cast<std::uint64_t>(taille)});
      }
    }
    it.increment(erreur);
    if (erreur) return echec(illisible(erreur));
  }
  return {};
}

}  // namespace lanceur
