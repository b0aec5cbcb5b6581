#include "dossiers/effacement.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "dossiers/contexte.h"
#include "dossiers/nature_chemin.h"
#include "dossiers/parcours.h"
#include "main/services/chemin_texte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "main/services/texte_ascii.h"
#include "systeme/chemins.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"

namespace lanceur {

namespace {

constexpr Paire MSG_PAR_PRUDENCE{
    "To be safe, the launcher only deletes the game folder it created itself, and this one doesn't look "
    "like it: it leaves it alone.",
    "Par prudence, le lanceur n'efface que le dossier du jeu qu'il a créé lui-même, et celui-ci n'en a pas "
    "l'air : il n'y touche pas."};
constexpr Paire MSG_EFFACEMENT_IMPOSSIBLE{
    "A game file can't be deleted ({}): close the game and try again.",
    "Un fichier du jeu ne peut pas être effacé ({}) : ferme le jeu puis réessaie."};

}  // namespace

namespace fs = std::filesystem;

namespace {

// The path made absolute by the system's rules, without trailing separators,
// or nothing for a root or a path with no last component (which has no
// parent to be deleted from).
std::optional<fs::path> dossier_a_effacer(const fs::path& dossier) {
  const std::optional<fs::path> absolu = chemin_absolu(dossier);
  if (!absolu) return std::nullopt;
  const fs::path nom = nom_final(*absolu);
  const fs::path parent = chemin_parent(*absolu);
  if (nom.empty() || parent.empty()) return std::nullopt;
  const fs::path propre = parent / nom;
  if (nom.empty() || nom == "." || nom == "..") return std::nullopt;
  return propre;
}

// ASCII folding is exact here: no other character lower-cases to one of the
// letters of the three accepted names.
bool nom_accepte(const fs::path& nom) {
  static constexpr std::array<std::string_view, 3> NOMS{"cloudmere", "nuvolane", "jeu"};
  const std::string minuscules = minuscules_ascii(texte_chemin(nom));
  return std::ranges::find(NOMS, minuscules) != NOMS.end();
}

// Deletes every entry of `dossier` but `dernier`, then `dernier`, then the
// folder itself; stops at the first failure. Links are removed without being
// followed, and a folder where another volume is mounted stops the deletion
// unemptied. A deletion that stops half-way keeps `dernier`, which tells
// what the folder still is.
std::error_code effacer_en_dernier(const fs::path& dossier, std::string_view dernier) {
  // The listing is read whole before anything goes, so deleting never races
  // the directory stream.
  const auto entrees = lister_dossier(dossier);
  if (!entrees) return entrees.error();
  // One pool for the whole folder: the space of every file is given back
  // while the next names go.
  LiberationDifferee liberation;
  for (const Entree& entree : *entrees) {
    if (entree.nom == dernier) continue;
    if (const std::error_code erreur = supprimer_arbre(dossier / entree.nom, liberation)) return erreur;
  }
  if (const std::error_code erreur = supprimer_entree(dossier / dernier)) return erreur;
  return supprimer_entree(dossier);
}

}  // namespace

namespace {

// The checked folder, in the form every later step uses: without trailing
// separators (which would make the system follow a link) and without "." or
// ".." components, so the folder deleted is the folder checked.
Resultat<fs::path> dossier_verifie(const fs::path& dossier) {
  const auto propre = dossier_a_effacer(dossier);
  const auto genre = genre_entree(propre.value_or(dossier));
  if (!genre || *genre == GenreEntree::Absent) return echec(choisir(MSG_DOSSIER_JEU_INTROUVABLE));
  // A link or a mounted volume is never the folder the launcher made.
  const bool passe = *genre == GenreEntree::Dossier && propre.has_value() &&
                     est_fichier_lien_suivi(*propre / NOM_MARQUEUR) && nom_accepte(propre->filename());
  if (!passe) return echec(choisir(MSG_PAR_PRUDENCE));
  return *propre;
}

}  // namespace

Resultat<void> verifier_avant_effacement(const fs::path& dossier) {
  if (auto verifie = dossier_verifie(dossier); !verifie) return std::unexpected(verifie.error());
  return {};
}

std::string message_effacement_impossible(const std::error_code& erreur) {
  return choisir(MSG_EFFACEMENT_IMPOSSIBLE, decrire_erreur_fichier(erreur));
}

Resultat<void> effacer_dossier_jeu(const fs::path& demande) {
  const auto verifie = dossier_verifie(demande);
  if (!verifie) return std::unexpected(verifie.error());
  const fs::path& dossier = *verifie;

  if (const std::error_code erreur = effacer_en_dernier(dossier, NOM_MARQUEUR))
    return echec(message_effacement_impossible(erreur));
  return {};
}

std::error_code effacer_copie_en_cours(const fs::path& dossier) {
  return effacer_en_dernier(dossier, NOM_COPIE_EN_COURS);
}

Resultat<std::uint64_t> desinstaller_jeu(const fs::path& dossier_jeu) {
  if (est_un_dossier(genre_cible(dossier_jeu).value_or(GenreEntree::Absent)) && jeu_en_marche(dossier_jeu))
    return echec(choisir(MSG_FERMER_AVANT_DESINSTALLER));
  if (auto verification = verifier_avant_effacement(dossier_jeu); !verification)
    return std::unexpected(verification.error());
  const std::uint64_t taille = taille_dossier(dossier_jeu);
  if (auto effacement = effacer_dossier_jeu(dossier_jeu); !effacement)
    return std::unexpected(effacement.error());
  return taille;
}

}  // namespace lanceur
