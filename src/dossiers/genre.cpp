#include "dossiers/genre.h"

#include <string>
#include <system_error>

#include "dossiers/contexte.h"
#include "systeme/dossiers_connus.h"
#include "systeme/faits.h"
#include "systeme/fichiers.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

// A marker counts when it exists, is not a directory and is not a link.
bool est_fichier(const fs::path& chemin) {
  std::error_code ec;
  const auto type = fs::symlink_status(chemin, ec).type();
  return !ec && type != fs::file_type::not_found && type != fs::file_type::directory &&
         type != fs::file_type::symlink;
}

}  // namespace

GenreDossier classer_dossier(const fs::path& chemin_donne) {
  // A final "/" would make the system follow a link at the end of the path.
  fs::path chemin = chemin_donne;
  while (chemin.has_relative_path() && chemin.filename().empty()) chemin = chemin.parent_path();
  std::error_code ec;
  const auto etat = fs::symlink_status(chemin, ec);
  if (ec || etat.type() == fs::file_type::not_found) return GenreDossier::Absent;
  if (etat.type() != fs::file_type::directory) return GenreDossier::Autre;
  // The unfinished copy first: a folder holding both markers is one.
  if (est_fichier(chemin / NOM_COPIE_EN_COURS)) return GenreDossier::CopieEnCours;
  if (est_fichier(chemin / NOM_MARQUEUR)) return GenreDossier::Marque;
  fs::directory_iterator liste(chemin, ec);
  if (ec) return GenreDossier::Autre;
  return liste == fs::directory_iterator() ? GenreDossier::Vide : GenreDossier::Autre;
}

Resultat<fs::path> dossier_du_jeu_dans(const fs::path& parent) {
  std::error_code ec;
  if (!parent.is_absolute() || !fs::is_directory(parent, ec)) return echec(choisir(MSG_DOSSIER_INTROUVABLE));
  if (est_fichier(parent / NOM_MARQUEUR)) return parent;
  const fs::path candidat = parent / NOM_DOSSIER_JEU;
  const auto programme = chemin_executable();
  if (programme && programme->has_parent_path()) {
    // The kernel names the program by its real path: compare the candidate
    // as written and through its links.
    const std::string cle_lanceur = cle_chemin(programme->parent_path());
    const fs::path reel = fs::weakly_canonical(candidat, ec);
    if (cle_chemin(candidat) == cle_lanceur || (!ec && cle_chemin(reel) == cle_lanceur))
      return candidat / NOM_SOUS_DOSSIER_JEU;
  }
  return candidat;
}

bool peut_ecrire(const fs::path& chemin) {
  const auto ancetre = ancetre_existant(chemin);
  if (!ancetre) return false;
  const fs::path essai = *ancetre / (".lanceur-essai-" + std::to_string(id_processus()));
  if (ecrire_fichier_entier(essai, "")) return false;
  std::error_code ec;
  fs::remove(essai, ec);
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
