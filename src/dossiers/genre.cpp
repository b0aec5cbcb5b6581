#include "dossiers/genre.h"

#include <string>
#include <system_error>

#include "dossiers/contexte.h"
#include "main/services/chemin_texte.h"
#include "main/services/langue.h"
#include "systeme/chemins.h"
#include "systeme/dossiers_connus.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"
#include "systeme/fichiers.h"
#include "systeme/parente.h"

namespace lanceur {

namespace {

constexpr Paire MSG_DOSSIER_INTROUVABLE{"This folder can't be found.", "Ce dossier est introuvable."};

}  // namespace

namespace fs = std::filesystem;

namespace {

// A marker counts when it is a regular file itself, not a link to one.
bool est_fichier_sans_lien(const fs::path& chemin) { return est_genre(chemin, GenreEntree::Fichier, false); }

}  // namespace

GenreDossier classer_dossier(const fs::path& chemin) {
  const auto genre = genre_entree(chemin);
  if (!genre || *genre == GenreEntree::Absent) return GenreDossier::Absent;
  // A link, a mounted volume or a file is never the launcher's folder.
  if (*genre != GenreEntree::Dossier) return GenreDossier::Autre;
  // The unfinished copy first: a folder holding both markers is one.
  if (est_fichier_sans_lien(chemin / NOM_COPIE_EN_COURS)) return GenreDossier::CopieEnCours;
  if (est_fichier_sans_lien(chemin / NOM_MARQUEUR)) return GenreDossier::Marque;
  return est_dossier_vide(chemin).value_or(false) ? GenreDossier::Vide : GenreDossier::Autre;
}

Resultat<fs::path> dossier_du_jeu_dans(const fs::path& parent) {
  // The folder picker never gives a name that is not text; one from the test
  // command line would be saved in the settings as another, U+FFFD, name.
  if (!est_chemin_absolu(parent) || !est_chemin_texte(parent) ||
      !est_un_dossier(genre_cible(parent).value_or(GenreEntree::Absent)))
    return echec(choisir(MSG_DOSSIER_INTROUVABLE));
  if (est_fichier_sans_lien(parent / NOM_MARQUEUR)) return parent;
  const fs::path candidat = parent / NOM_DOSSIER_JEU;
  const auto programme = chemin_executable();
  // The kernel names the program by its real path, while the candidate may
  // reach that folder through a link or a bind mount: compared as folders.
  if (programme && !chemin_parent(*programme).empty() &&
      situer_dossier(candidat, chemin_parent(*programme)) == Parente::Meme)
    return candidat / NOM_SOUS_DOSSIER_JEU;
  return candidat;
}

bool peut_ecrire(const fs::path& chemin) {
  const auto ancetre = ancetre_existant(chemin);
  if (!ancetre) return false;
  const fs::path essai = *ancetre / (".lanceur-essai-" + std::to_string(id_processus()));
  if (ecrire_fichier_entier(essai, "")) return false;
  (void)supprimer_entree(essai);
  return true;
}

std::string message_sans_droit_ecriture() {
  return choisir_texte(
      "The launcher isn't allowed to write in this folder. Choose another one, for example a \"Games\" "
      "folder "
      "on your other drive.",
      "Le lanceur n'a pas le droit d'écrire dans ce dossier. Choisis-en un autre, par exemple un dossier « "
      "Jeux » "
      "sur ton autre disque.");
}

}  // namespace lanceur
