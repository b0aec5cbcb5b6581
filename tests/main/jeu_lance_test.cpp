// The commands while the game the launcher started runs.
#include <gtest/gtest.h>

#include <memory>

#include "dossiers/changement.h"
#include "installation/installation.h"
#include "main/hote/hote.h"
#include "serveur_commun.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/hote_test.h"
#include "support/jeu_temoin.h"
#include "support/repondeur_test.h"
#include "support/temoin.h"

namespace lanceur {
namespace {

using test::envoyer;

// Installs a recording game in the data folder, so that the launch command starts a real process
// which runs until the test ends it.
class JeuLanceTest : public ::testing::Test {
 protected:
  JeuLanceTest() : application_(std::make_shared<test::HoteTest>(racine_ / "donnees")) {
    programme_ = test::installer_jeu_temoin(racine_ / "donnees" / "jeu");
    // The update that runs once the game has ended talks to this one.
    test::serveur_commun();
  }
  ~JeuLanceTest() override {
    // A test can stop halfway, with the game running or the language set to French. Both are
    // undone here, so that neither leaks into the next test.
    test::finir_temoins(programme_);
    ANGLAIS = true;
  }

  test::DossierTemporaire racine_;
  std::shared_ptr<test::HoteTest> application_;
  std::filesystem::path programme_;
};

TEST_F(JeuLanceTest, BeforeAnyStartNothingRuns) { EXPECT_FALSE(verifier_jeu_lance(*application_)); }

TEST_F(JeuLanceTest, WhileTheGameRunsTheThreeChangesAreRefusedAndTouchNothing) {
  ASSERT_EQ(envoyer(application_, "lancer")->texte(), "ok null");
  // Makes sure the process is up before the refusals are tested, as the launch may answer first.
  ASSERT_TRUE(test::attendre_journaux(programme_, 1));
  // A successful launch minimises the main window exactly once.
  EXPECT_EQ(application_->principale->minimisations, 1);
  ASSERT_TRUE(verifier_jeu_lance(*application_));

  const auto parent = racine_ / "ailleurs";
  std::filesystem::create_directories(parent);
  // Builds the argument by hand, for example {"parent":"/tmp/x/ailleurs"}. This works as long as
  // the path holds no character that JSON must escape.
  const std::string deplacer = R"({"parent":")" + parent.string() + "\"}";
  // The language is switched while the same game keeps running, so the refusals must choose their
  // text at the time of the call.
  for (const bool anglais : {true, false}) {
    ANGLAIS = anglais;
    EXPECT_EQ(envoyer(application_, "installer", R"({"reparer":false})")->texte(),
              "erreur " + choisir(MSG_FERMER_LE_JEU));
    EXPECT_EQ(envoyer(application_, "installer", R"({"reparer":true})")->texte(),
              "erreur " + choisir(MSG_FERMER_LE_JEU));
    EXPECT_EQ(envoyer(application_, "deplacer", deplacer)->texte(),
              std::string("erreur ") +
                  (anglais ? "Close the game before moving it." : "Ferme le jeu avant de le déplacer."));
    EXPECT_EQ(envoyer(application_, "desinstaller")->texte(),
              std::string("erreur ") + (anglais ? "Close the game before uninstalling it."
                                                : "Ferme le jeu avant de le désinstaller."));
    // A refusal must not leave the busy flag up: the next command would then get the busy message
    // instead of the one about the game.
    EXPECT_FALSE(application_->en_cours());
  }
  ANGLAIS = true;
  EXPECT_EQ(choisir(MSG_FERMER_LE_JEU), "Close the game to update it.");
  // No progress event, the program still in place and an empty destination together show that the
  // refusals came before any work on the files.
  EXPECT_TRUE(application_->evenements_recus().empty());
  EXPECT_TRUE(std::filesystem::exists(programme_));
  EXPECT_TRUE(std::filesystem::is_empty(parent));
  // The folder change makes no running check of its own: the installed game refuses it.
  EXPECT_EQ(envoyer(application_, "regler_dossier", deplacer)->texte(),
            "erreur " + choisir(MSG_DEJA_INSTALLE));

  test::finir_temoins(programme_);
  // Retried because the end of the process isn't seen at once. The install below would still be
  // refused without this wait.
  ASSERT_TRUE(test::attendre_que([&] { return !verifier_jeu_lance(*application_); }));
  EXPECT_FALSE(verifier_jeu_lance(*application_));
  // Only the refusal is ruled out. What the install itself answers depends on what the shared
  // server holds at that time.
  EXPECT_NE(envoyer(application_, "installer", R"({"reparer":false})")->texte(),
            "erreur " + choisir(MSG_FERMER_LE_JEU));
}

}  // namespace
}  // namespace lanceur
