/*
 * Runs changer_dossier_jeu against real temporary folders and checks the three things a call can
 * touch: the context or error it returns, the text of config.json, and what is left on disk. The
 * tests cover refusals, the game folder worked out from the chosen parent, and when the folder
 * being left is deleted. They share no state: each builds its own Donnees, and several calls in
 * one test use the same data folder, so the setting saved by one call decides which folder the
 * next one leaves.
 */
#include "dossiers/changement.h"

#include <gtest/gtest.h>

#include "dossiers/jeu_de_test.h"
#include "support/dossier_temporaire.h"
#include "support/montage_lie.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// racine must stay declared before donnees, whose initialiser uses it. The data folder is only a
// path here: a test that needs it on disk creates it by writing something inside.
struct Donnees {
  test::DossierTemporaire racine;
  fs::path donnees = racine / "donnees";
  std::string reglage() const { return test::lire_fichier(donnees / "config.json"); }
};

TEST(ChangerDossierJeu, JeuInstalleToujoursRefuse) {
  Donnees d;
  test::creer_jeu(d.donnees / "jeu", {{"a", "a"}});
  fs::create_directories(d.racine / "Ailleurs");
  // Both kinds of request are tried: another parent that exists, and no parent, which asks for the
  // default folder. An installed game refuses the two with the same message.
  for (const auto& parent : {std::optional<fs::path>(d.racine / "Ailleurs"), std::optional<fs::path>()}) {
    const auto resultat = changer_dossier_jeu(d.donnees, parent);
    ASSERT_FALSE(resultat);
    EXPECT_EQ(resultat.error(),
              "The game is already installed. To put it somewhere else, use \u201cMove the game\u2026\u201d "
              "in Tools.");
  }
  // A refusal must leave no trace: no setting saved, and the game's file still in place.
  EXPECT_FALSE(fs::exists(d.donnees / "config.json"));
  EXPECT_TRUE(fs::exists(d.donnees / "jeu" / "a"));
}

TEST(ChangerDossierJeu, CiblesRefuseesEtAcceptees) {
  Donnees d;
  const fs::path& racine = d.racine.chemin();
  test::ecrire_fichier(racine / "Occupe" / "Cloudmere" / "photo.jpg", "souvenir");
  // The marker lies in the chosen folder itself, so that folder is taken as the game folder and no
  // "Cloudmere" is added below it.
  test::ecrire_fichier(racine / "Marque" / NOM_MARQUEUR, TEXTE_MARQUEUR);
  // A "Cloudmere" folder that is not empty is still accepted when it holds the file of an
  // unfinished copy, unlike the one with a photo above.
  test::ecrire_fichier(racine / "Interrompu" / "Cloudmere" / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  fs::create_directories(racine / "Neuf");

  const auto occupe = changer_dossier_jeu(d.donnees, racine / "Occupe");
  ASSERT_FALSE(occupe);
  EXPECT_EQ(occupe.error(), "There is already a \u201c" + (racine / "Occupe" / "Cloudmere").string() +
                                "\u201d folder with other files in it. Choose another place.");
  const auto introuvable = changer_dossier_jeu(d.donnees, racine / "absent");
  ASSERT_FALSE(introuvable);
  EXPECT_EQ(introuvable.error(), "This folder can't be found.");
  EXPECT_FALSE(fs::exists(d.donnees / "config.json"));

  struct Cas {
    fs::path parent;
    fs::path jeu;
  };
  // The cases share one data folder, so order counts: the second call leaves Marque and the third
  // leaves Interrompu/Cloudmere.
  for (const Cas& c : {Cas{racine / "Marque", racine / "Marque"},
                       Cas{racine / "Interrompu", racine / "Interrompu" / "Cloudmere"},
                       Cas{racine / "Neuf", racine / "Neuf" / "Cloudmere"}}) {
    const auto contexte = changer_dossier_jeu(d.donnees, c.parent);
    ASSERT_TRUE(contexte) << c.parent << ": " << contexte.error();
    EXPECT_EQ(contexte->dossier_jeu, c.jeu);
    EXPECT_FALSE(contexte->dossier_defaut);
    // Loading again reads config.json, which proves the choice was saved and not just returned.
    EXPECT_EQ(charger_dossiers(d.donnees).dossier_jeu, c.jeu);
  }
  EXPECT_FALSE(fs::exists(racine / "Neuf" / "Cloudmere")) << "the target is not created here";
  // The third case moved away from this folder, and its unfinished copy was not deleted.
  EXPECT_TRUE(fs::exists(racine / "Interrompu" / "Cloudmere" / NOM_COPIE_EN_COURS));
}

TEST(ChangerDossierJeu, AncienDossierJamaisInstalleEfface) {
  Donnees d;
  const fs::path& racine = d.racine.chemin();
  // The default folder with its marker and an unfinished install.
  test::ecrire_fichier(d.donnees / "jeu" / NOM_MARQUEUR, TEXTE_MARQUEUR);
  // Pieces of a download do not count as an installed game: the change is accepted and the whole
  // default folder goes.
  test::ecrire_fichier(d.donnees / "jeu" / NOM_TELECHARGEMENT / "ab" / "piece", "p");
  fs::create_directories(racine / "Neuf");

  const auto contexte = changer_dossier_jeu(d.donnees, racine / "Neuf");
  ASSERT_TRUE(contexte) << contexte.error();
  EXPECT_FALSE(fs::exists(d.donnees / "jeu"));

  // Choosing the same parent again: same folder, nothing deleted, saved again.
  test::ecrire_fichier(racine / "Neuf" / "Cloudmere" / NOM_MARQUEUR, TEXTE_MARQUEUR);
  // With config.json removed first, its presence below can only come from this call.
  fs::remove(d.donnees / "config.json");
  ASSERT_TRUE(changer_dossier_jeu(d.donnees, racine / "Neuf"));
  EXPECT_TRUE(fs::exists(racine / "Neuf" / "Cloudmere" / NOM_MARQUEUR));
  EXPECT_TRUE(fs::exists(d.donnees / "config.json"));

  // Back to the default: the never-installed chosen folder goes.
  const auto defaut = changer_dossier_jeu(d.donnees, std::nullopt);
  ASSERT_TRUE(defaut) << defaut.error();
  EXPECT_TRUE(defaut->dossier_defaut);
  // The default is stored as an empty object, not as the default folder's path.
  EXPECT_EQ(d.reglage(), "{}");
  EXPECT_FALSE(fs::exists(racine / "Neuf" / "Cloudmere"));
}

// The folder reached by another path (a link, a bind mount), or a folder
// inside it: deleting the old folder would empty the one just chosen.
TEST(ChangerDossierJeu, LeMemeDossierParUnAutreCheminRienNEstEfface) {
  Donnees d;
  const fs::path& racine = d.racine.chemin();
  const fs::path jeu = racine / "Neuf" / "Cloudmere";
  test::ecrire_fichier(jeu / NOM_MARQUEUR, TEXTE_MARQUEUR);
  test::ecrire_fichier(jeu / NOM_TELECHARGEMENT / "ab" / "piece", "p");
  fs::create_directories(jeu / "Sous");
  fs::create_directory_symlink(racine / "Neuf", racine / "lien");
  // Each pair gives the parent to choose and the game folder expected from it. Through the link,
  // lien/Cloudmere is the old folder under another name; Sous/Cloudmere would lie inside the old
  // folder.
  std::vector<std::pair<fs::path, fs::path>> cas{{racine / "lien", racine / "lien" / "Cloudmere"},
                                                 {jeu / "Sous", jeu / "Sous" / "Cloudmere"}};
  fs::create_directories(racine / "vue");
  auto montage = test::MontageLie::creer(d.racine, racine / "Neuf", racine / "vue");
  // Where the bind mount can't be made, the two other cases still run; the skip is reported after
  // the loop.
  if (montage) cas.emplace_back(racine / "vue", racine / "vue" / "Cloudmere");

  for (const auto& [parent, cible] : cas) {
    // The real path is saved again at each pass, so the folder being left is jeu in every case.
    ASSERT_TRUE(enregistrer_reglage(d.donnees, jeu));
    const auto contexte = changer_dossier_jeu(d.donnees, parent);
    ASSERT_TRUE(contexte) << parent << ": " << contexte.error();
    // The path is kept as it was chosen, with the link or mount in it, not resolved to the real
    // folder.
    EXPECT_EQ(contexte->dossier_jeu, cible);
    EXPECT_EQ(test::lire_fichier(jeu / NOM_TELECHARGEMENT / "ab" / "piece"), "p") << parent;
  }
  if (!montage) GTEST_SKIP() << montage.error() << ": the bind mount case was left out";
}

// A marker alone does not condemn a folder: this one has it, but is called MesJeux and holds a
// photo. The setting still changes and the photo stays.
TEST(ChangerDossierJeu, AncienDossierAuNomInconnuGardeMaisReglageChange) {
  Donnees d;
  const fs::path ancien = d.racine / "MesJeux";
  test::ecrire_fichier(ancien / NOM_MARQUEUR, TEXTE_MARQUEUR);
  test::ecrire_fichier(ancien / "photo.jpg", "souvenir");
  ASSERT_TRUE(enregistrer_reglage(d.donnees, ancien));

  const auto defaut = changer_dossier_jeu(d.donnees, std::nullopt);
  ASSERT_TRUE(defaut) << defaut.error();
  EXPECT_EQ(d.reglage(), "{}");
  EXPECT_EQ(test::lire_fichier(ancien / "photo.jpg"), "souvenir");
}

}  // namespace
}  // namespace lanceur
