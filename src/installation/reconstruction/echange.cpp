#include <set>
#include <utility>

#include "installation/chemin_jeu.h"
#include "installation/reconstruction.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "systeme/entrees.h"
#include "systeme/flux_fichier.h"
#include "systeme/liberation_differee.h"

namespace lanceur {

namespace {

constexpr Paire MSG_FICHIER_BLOQUE{"a game file is locked: close the game and try again",
                                   "un fichier du jeu est bloqué : ferme le jeu puis réessaie"};
constexpr Paire MSG_REMPLACEMENT_IMPOSSIBLE{"can't replace the file ({})", "remplacement impossible ({})"};

}  // namespace

Resultat<void> echanger(const std::filesystem::path& dossier_jeu, const std::vector<Fichier>& a_ecrire,
                        const std::vector<std::size_t>& assembles, LiberationDifferee& liberation) {
  // Each folder once: the renamed entries, the folders made for them, and
  // the game folder's entry in its parent on a fresh install.
  std::set<std::filesystem::path> dossiers;
  for (const std::size_t rang : assembles) {
    auto chemin = joindre_chemin(dossier_jeu, a_ecrire[rang].chemin);
    if (!chemin) return echec(std::move(chemin.error()));
    const GenreEntree genre = genre_cible(*chemin).value_or(GenreEntree::Absent);
    if (genre != GenreEntree::Absent) {
      // Deleted as a file: a folder in the way can't be. The error itself is
      // not shown.
      if (est_un_dossier(genre) || liberation.supprimer(*chemin)) return echec(choisir(MSG_FICHIER_BLOQUE));
    }
    if (const std::error_code ec = renommer(chemin_temporaire(*chemin), *chemin))
      return echec(choisir(MSG_REMPLACEMENT_IMPOSSIBLE, decrire_erreur_fichier(ec)));
    for (std::filesystem::path d = chemin->parent_path(); dossiers.insert(d).second && d != dossier_jeu;)
      d = d.parent_path();
  }
  if (!assembles.empty() && dossier_jeu.has_parent_path()) dossiers.insert(dossier_jeu.parent_path());
  for (const std::filesystem::path& d : dossiers)
    if (const std::error_code ec = synchroniser_dossier(d)) return echec(texte_erreur(ec));
  return {};
}

}  // namespace lanceur
