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
#include "systeme/faits.h"

namespace lanceur {

namespace fs = std::filesystem;

namespace {

// The path without trailing separators, or nothing for a root or a path with
// no last component (which has no parent to be deleted from).
std::optional<fs::path> sans_separateur_final(const fs::path& dossier) {
  fs::path propre = dossier.lexically_normal();
  while (propre.has_relative_path() && propre.filename().empty()) propre = propre.parent_path();
  if (!propre.has_parent_path() || propre.parent_path() == propre) return std::nullopt;
  const fs::path nom = propre.filename();
  if (nom.empty() || nom == "." || nom == "..") return std::nullopt;
  return propre;
}

// ASCII folding is exact here: no other character lower-cases to one of the
// letters of the three accepted names.
std::string en_minuscules(std::string texte) {
  std::ranges::transform(texte, texte.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
  });
  return texte;
}

bool nom_accepte(const fs::path& nom) {
  static constexpr std::array<std::string_view, 3> NOMS{"cloudmere", "nuvolane", "jeu"};
  const std::string minuscules = en_minuscules(texte_chemin(nom));
  return std::ranges::find(NOMS, minuscules) != NOMS.end();
}

}  // namespace

namespace {

// The checked folder, in the form every later step uses: without trailing
// separators (which would make the system follow a link) and without "." or
// ".." components, so the folder deleted is the folder checked.
Resultat<fs::path> dossier_verifie(const fs::path& dossier) {
  const auto propre = sans_separateur_final(dossier);
  std::error_code erreur;
  const auto etat = fs::symlink_status(propre.value_or(dossier), erreur);
  if (erreur || !fs::exists(etat)) return echec(choisir(MSG_DOSSIER_JEU_INTROUVABLE));
  const bool passe = etat.type() == fs::file_type::directory && propre.has_value() &&
                     est_fichier_present(*propre / NOM_MARQUEUR) && nom_accepte(propre->filename());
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

  // The listing is read whole before anything goes, so deleting never races
  // the directory stream.
  std::vector<fs::directory_entry> entrees;
  std::error_code erreur;
  fs::directory_iterator it(dossier, erreur);
  if (erreur) return echec(message_effacement_impossible(erreur));
  while (it != fs::directory_iterator()) {
    entrees.push_back(*it);
    it.increment(erreur);
    if (erreur) return echec(message_effacement_impossible(erreur));
  }

  for (const fs::directory_entry& entree : entrees) {
    if (entree.path().filename() == NOM_MARQUEUR) continue;
    const fs::file_type genre = entree.symlink_status(erreur).type();
    if (erreur) return echec(message_effacement_impossible(erreur));
    // remove() unlinks a link itself; remove_all() never follows the links it meets.
    if (genre == fs::file_type::directory) {
      fs::remove_all(entree.path(), erreur);
    } else {
      fs::remove(entree.path(), erreur);
    }
    if (erreur) return echec(message_effacement_impossible(erreur));
  }

  fs::remove(dossier / NOM_MARQUEUR, erreur);
  if (erreur) return echec(message_effacement_impossible(erreur));
  fs::remove(dossier, erreur);
  if (erreur) return echec(message_effacement_impossible(erreur));
  return {};
}

Resultat<std::uint64_t> desinstaller_jeu(const fs::path& dossier_jeu) {
  std::error_code erreur;
  if (fs::is_directory(dossier_jeu, erreur) && jeu_en_marche(dossier_jeu))
    return echec(choisir(MSG_FERMER_AVANT_DESINSTALLER));
  if (auto verification = verifier_avant_effacement(dossier_jeu); !verification)
    return std::unexpected(verification.error());
  const std::uint64_t taille = taille_dossier(dossier_jeu);
  if (auto effacement = effacer_dossier_jeu(dossier_jeu); !effacement)
    return std::unexpected(effacement.error());
  return taille;
}

}  // namespace lanceur
