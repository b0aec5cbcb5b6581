/*
 * Checks which folder ouvrir_dossier hands to the system's file manager and what it answers when
 * it can't. A witness program placed first on PATH records the arguments it receives, and each
 * test compares them, or the error text, with what the state of the data folder calls for.
 */
#include "lancement/ouverture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "dossiers/contexte.h"
#include "main/services/langue.h"
#include "support/dossier_temporaire.h"
#include "support/environnement.h"
#include "support/hote_test.h"
#include "support/temoin.h"

namespace lanceur {
namespace {

using test::DossierTemporaire;
using test::HoteTest;

// A stand-in "xdg-open" first on PATH, ending at once.
class OuvertureTest : public ::testing::Test {
 protected:
  OuvertureTest() : chemin_("PATH", (racine_ / "bin").string() + ":" + std::getenv("PATH")) {
    test::installer_temoin(gestionnaire_);
    test::finir_temoins(gestionnaire_);
  }

  // The one run's arguments.
  std::vector<std::string> arguments_recus() {
    // The journal is written by another process, so it is awaited before being read. The
    // expectations don't stop the function, hence the guard against an empty list on the last
    // line.
    EXPECT_TRUE(test::attendre_journaux(gestionnaire_, 1));
    const auto journaux = test::lire_journaux(gestionnaire_);
    EXPECT_EQ(journaux.size(), 1u);
    return journaux.empty() ? std::vector<std::string>{} : journaux[0].arguments;
  }

  // The witness's path and the PATH value are both derived from this folder, so it has to be
  // initialised before them.
  DossierTemporaire racine_;
  std::filesystem::path gestionnaire_ = racine_ / "bin" / "xdg-open";
  test::VariableEnvironnement chemin_;
};

TEST_F(OuvertureTest, TheGameFolderOrItsNearestExistingParentArrivesAsOneArgument) {
  // The spaces and the accent are deliberate: a path split into words or badly encoded on its way
  // wouldn't arrive as one identical argument.
  const auto donnees = racine_ / "données du lanceur";
  struct Cas {
    const char* nom;
    bool creer_jeu;
    bool jeu_fichier;
    std::filesystem::path attendu;
    bool jeu_lien = false;
  };
  for (const Cas& cas :
       {Cas{"installed", true, false, donnees / "jeu"}, Cas{"not there yet", false, false, donnees},
        Cas{"a file in its place", false, true, donnees},
        Cas{"a link to a folder", false, false, donnees / "jeu", true}}) {
    SCOPED_TRACE(cas.nom);
    // Removes a link but not the folder it points to.
    std::filesystem::remove_all(donnees);
    std::filesystem::create_directories(donnees);
    if (cas.creer_jeu) std::filesystem::create_directories(donnees / "jeu");
    if (cas.jeu_fichier) test::ecrire_fichier(donnees / "jeu", "x");
    if (cas.jeu_lien) {
      std::filesystem::create_directories(racine_ / "ailleurs");
      // The link counts as a folder, and the path handed over is the link's own, not its target's.
      std::filesystem::create_directory_symlink(racine_ / "ailleurs", donnees / "jeu");
    }
    // arguments_recus accepts exactly one journal, so those of the previous case must go first.
    for (const auto& journal : test::lire_journaux(gestionnaire_))
      std::filesystem::remove(gestionnaire_.string() + "." + std::to_string(journal.pid) + ".journal");

    HoteTest application(donnees);
    ASSERT_EQ(ouvrir_dossier(application), Resultat<void>());
    EXPECT_EQ(arguments_recus(), std::vector<std::string>{cas.attendu.string()});
  }
}

TEST_F(OuvertureTest, NoExistingFolderOnThePathIsTheMissingDrive) {
  // A relative path with no existing part: climbing from an absolute one would always end at the
  // root, which exists.
  HoteTest application(std::filesystem::path("absent-lecteur-introuvable") / "donnees");
  EXPECT_EQ(ouvrir_dossier(application), echec("the game's drive can't be found"));
  ANGLAIS = false;
  EXPECT_EQ(ouvrir_dossier(application), echec("le disque du jeu est introuvable"));
  ANGLAIS = true;
  EXPECT_TRUE(test::lire_journaux(gestionnaire_).empty());
}

TEST_F(OuvertureTest, AFileManagerThatCantStartAnswersTheSystemsOwnText) {
  // Overrides the fixture's PATH with a folder that doesn't exist, so no file manager is found.
  // Error 2 is the system's "no such file".
  const test::VariableEnvironnement sans("PATH", (racine_ / "vide").string());
  HoteTest application(racine_.chemin());
  const auto issue = ouvrir_dossier(application);
  ASSERT_FALSE(issue);
  EXPECT_TRUE(issue.error().ends_with("(os error 2)")) << issue.error();
}

TEST_F(OuvertureTest, TheContextErrorComesBackUnchanged) {
  HoteTest application;
  const auto attendu = charger_contexte_application(application.dossier_donnees_application());
  ASSERT_FALSE(attendu);
  EXPECT_EQ(ouvrir_dossier(application), echec(attendu.error()));
}

}  // namespace
}  // namespace lanceur
