#include "dossiers/parcours.h"

#include "dossiers/contexte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "systeme/entrees.h"

namespace lanceur {

namespace {

constexpr Paire MSG_DOSSIER_JEU_ILLISIBLE{"the game folder can't be read ({})",
                                          "dossier du jeu illisible ({})"};

}  // namespace

namespace fs = std::filesystem;

std::uint64_t taille_dossier(const fs::path& dossier) {
  const auto entrees = lister_dossier(dossier);
  if (!entrees) return 0;
  std::uint64_t somme = 0;
  // Links, other volumes and special files add nothing and are not entered.
  for (const Entree& entree : *entrees) {
    if (entree.genre == GenreEntree::Dossier) somme += taille_dossier(dossier / entree.nom);
    if (entree.genre == GenreEntree::Fichier) somme += entree.taille;
  }
  return somme;
}

namespace {

std::string illisible(const std::error_code& erreur) {
  return choisir(MSG_DOSSIER_JEU_ILLISIBLE, texte_erreur(erreur));
}

}  // namespace

Resultat<void> lister_fichiers(const fs::path& racine, const fs::path& dossier,
                               std::vector<FichierACopier>& liste) {
  static const fs::path cache{NOM_TELECHARGEMENT};
  static const fs::path copie_en_cours{NOM_COPIE_EN_COURS};

  const auto entrees = lister_dossier(dossier);
  if (!entrees) return echec(illisible(entrees.error()));
  for (const Entree& entree : *entrees) {
    const fs::path chemin = dossier / entree.nom;
    const fs::path relatif = chemin.lexically_relative(racine);
    if (relatif == cache || relatif == copie_en_cours) continue;
    // Links, other volumes and special files are left where they are: only
    // real folders are entered and only regular files carried.
    if (entree.genre == GenreEntree::Dossier) {
      if (auto sous = lister_fichiers(racine, chemin, liste); !sous) return sous;
    } else if (entree.genre == GenreEntree::Fichier) {
      liste.push_back({relatif, entree.taille});
    }
  }
  return {};
}

}  // namespace lanceur
