/*
 * Starts the game through lancer_jeu with witness programs standing in for the game and the
 * runtime installer. A witness writes a journal with its process id, folder and arguments, then
 * runs until the test ends it, so the tests can tell what was started, how and in which order.
 * verifier_jeu_lance is asked before and after to see which process is being followed. The Windows
 * folder is a temporary one reached through SystemRoot, which lets a test add or remove libraries.
 */
#include "lancement/lancement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <memory>
#include <thread>

#include "dossiers/contexte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/environnement.h"
#include "support/hote_test.h"
#include "support/jeu_temoin.h"
#include "support/temoin.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;
using test::DossierTemporaire;
using test::HoteTest;
using test::VariableEnvironnement;

// The default state needs no runtime installation: every library is in place, and a test that
// wants the installer to run removes one. The game itself isn't installed until the test does it.
class LancementTest : public ::testing::Test {
 protected:
  LancementTest()
      : application_(std::make_shared<HoteTest>(racine_ / "donnees")),
        systeme_racine_(racine_ / "Windows"),
        system_root_("SystemRoot", systeme_racine_.string()) {
    // Only the presence of these files counts for the check, so a few bytes are enough.
    for (const auto nom : BIBLIOTHEQUES_RUNTIME)
      test::ecrire_fichier(systeme_racine_ / "System32" / nom, "dll");
  }
  // Witnesses run until told to end. This body runs before the members are destroyed, so they are
  // told while the temporary folder still exists.
  ~LancementTest() override {
    test::finir_temoins(jeu_ / "bin/Cloudmere");
    test::finir_temoins(installeur_runtime(jeu_));
  }

  // First member, because the paths below and the host's data folder are all built from it.
  DossierTemporaire racine_;
  std::shared_ptr<HoteTest> application_;
  // Must remain the "jeu" folder under the data folder given to the host, which is where
  // lancer_jeu looks.
  std::filesystem::path jeu_ = racine_ / "donnees" / "jeu";
  std::filesystem::path systeme_racine_;
  VariableEnvironnement system_root_;
};

TEST_F(LancementTest, StartsTheGameInItsFolderWithoutArgumentsFollowsItAndMinimisesTheWindow) {
  const auto programme = test::installer_jeu_temoin(jeu_);
  EXPECT_FALSE(verifier_jeu_lance(*application_));

  ASSERT_EQ(lancer_jeu(*application_), Resultat<void>());
  ASSERT_TRUE(test::attendre_journaux(programme, 1));
  const auto journal = test::lire_journaux(programme).at(0);
  // The working folder is the game's root, even though the program sits in a subfolder of it.
  EXPECT_EQ(journal.dossier, jeu_.string());
  EXPECT_TRUE(journal.arguments.empty());
  EXPECT_TRUE(verifier_jeu_lance(*application_));
  EXPECT_EQ(application_->principale->minimisations, 1);

  test::finir_temoin(programme, journal.pid);
  // The end of the process is noticed a little after it is requested, so the answer is polled.
  // Once it has turned false it must stay so.
  EXPECT_TRUE(test::attendre_que([&] { return !verifier_jeu_lance(*application_); }));
  EXPECT_FALSE(verifier_jeu_lance(*application_));
}

TEST_F(LancementTest, ASecondStartIsFollowedAloneAndTheFirstGameKeepsRunning) {
  const auto programme = test::installer_jeu_temoin(jeu_);
  ASSERT_EQ(lancer_jeu(*application_), Resultat<void>());
  ASSERT_TRUE(test::attendre_journaux(programme, 1));
  const int premier = test::lire_journaux(programme).at(0).pid;
  ASSERT_EQ(lancer_jeu(*application_), Resultat<void>());
  ASSERT_TRUE(test::attendre_journaux(programme, 2));
  int second = 0;
  // The order of the journals isn't relied on: the second game is the one whose process id differs
  // from the first.
  for (const auto& journal : test::lire_journaux(programme))
    if (journal.pid != premier) second = journal.pid;

  // Ending only the second game must be enough for the answer to turn false, although the first is
  // still alive.
  test::finir_temoin(programme, second);
  EXPECT_TRUE(test::attendre_que([&] { return !verifier_jeu_lance(*application_); }));
  // The first game still runs, but it is no longer the launched one.
  EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(premier)));
  EXPECT_FALSE(verifier_jeu_lance(*application_));
}

TEST_F(LancementTest, WithoutAWindowTheGameStillStarts) {
  const auto programme = test::installer_jeu_temoin(jeu_);
  // Minimising is skipped when the host has no main window; the start and the follow-up don't
  // depend on it.
  application_->principale = nullptr;
  ASSERT_EQ(lancer_jeu(*application_), Resultat<void>());
  EXPECT_TRUE(test::attendre_journaux(programme, 1));
  EXPECT_TRUE(verifier_jeu_lance(*application_));
}

TEST_F(LancementTest, WithoutAValidInstalledManifestNothingIsLookedAtOrStarted) {
  const auto programme = test::installer_jeu_temoin(jeu_);
  test::installer_temoin(installeur_runtime(jeu_));
  // A missing library and an available installer would trigger the runtime step if it were
  // reached. The installer's empty journal below shows that the manifest is checked first.
  std::filesystem::remove(systeme_racine_ / "System32" / "vcruntime140.dll");
  // An empty file and valid JSON without the expected content give the same answer as a game that
  // isn't installed.
  for (const std::string contenu : {"", "{\"jeu\":1}"}) {
    test::ecrire_fichier(jeu_ / NOM_MANIFESTE_LOCAL, contenu);
    ANGLAIS = true;
    EXPECT_EQ(lancer_jeu(*application_), echec("the game isn't installed"));
    ANGLAIS = false;
    EXPECT_EQ(lancer_jeu(*application_), echec("le jeu n'est pas installé"));
    ANGLAIS = true;
  }
  EXPECT_TRUE(test::lire_journaux(programme).empty());
  EXPECT_TRUE(test::lire_journaux(installeur_runtime(jeu_)).empty());
  EXPECT_EQ(application_->principale->minimisations, 0);
  EXPECT_FALSE(verifier_jeu_lance(*application_));
}

TEST_F(LancementTest, TheContextErrorComesBackUnchanged) {
  application_->resolveur_test().regler(echec("unknown path"));
  // The expected text comes from the same loader, so the test checks that it is passed on without
  // fixing its wording.
  const auto attendu = charger_contexte_application(application_->dossier_donnees_application());
  ASSERT_FALSE(attendu);
  EXPECT_EQ(lancer_jeu(*application_), echec(attendu.error()));
}

TEST_F(LancementTest, WithEveryLibraryPresentTheRuntimeInstallerIsNotRun) {
  test::installer_jeu_temoin(jeu_);
  test::installer_temoin(installeur_runtime(jeu_));
  // A folder of that name counts as the library.
  std::filesystem::remove(systeme_racine_ / "System32" / "msvcp140.dll");
  std::filesystem::create_directories(systeme_racine_ / "System32" / "msvcp140.dll");
  ASSERT_EQ(lancer_jeu(*application_), Resultat<void>());
  EXPECT_TRUE(test::lire_journaux(installeur_runtime(jeu_)).empty());
}

TEST_F(LancementTest, AMissingLibraryRunsTheInstallerFirstAndTheGameOnlyAfterItEnded) {
  const auto programme = test::installer_jeu_temoin(jeu_);
  const auto installeur = installeur_runtime(jeu_);
  test::installer_temoin(installeur);
  std::filesystem::remove(systeme_racine_ / "System32" / "vcruntime140_1.dll");

  std::promise<Resultat<void>> issue;
  auto future = issue.get_future();
  // lancer_jeu blocks while the installer runs, so it needs a thread of its own for the test to
  // look at the state in between.
  std::thread lancement([&] { issue.set_value(lancer_jeu(*application_)); });
  ASSERT_TRUE(test::attendre_journaux(installeur, 1));
  const auto journal = test::lire_journaux(installeur).at(0);
  EXPECT_EQ(journal.arguments, (std::vector<std::string>{"/install", "/quiet", "/norestart"}));
  // Unlike the game, the installer inherits the current folder of the launcher.
  EXPECT_EQ(journal.dossier, std::filesystem::current_path().string());
  // The installer still runs: no answer, no game.
  EXPECT_EQ(future.wait_for(50ms), std::future_status::timeout);
  EXPECT_TRUE(test::lire_journaux(programme).empty());

  // Has to come before the join: the thread can't finish until the installer has ended.
  test::finir_temoins(installeur);
  lancement.join();
  EXPECT_EQ(future.get(), Resultat<void>());
  EXPECT_TRUE(test::attendre_journaux(programme, 1));
}

// Each variable object overrides the one before it. Unset gives the default folder; empty is taken
// as it is, and an empty path joined with "System32" is the relative "System32"; bytes that aren't
// valid UTF-8 give the default again.
TEST_F(LancementTest, WithoutSystemRootTheWindowsFolderIsTheDefaultOne) {
  const VariableEnvironnement sans("SystemRoot", std::nullopt);
  EXPECT_EQ(dossier_systeme(), std::filesystem::path("C:\\Windows") / "System32");
  const VariableEnvironnement vide("SystemRoot", "");
  EXPECT_EQ(dossier_systeme(), std::filesystem::path("System32"));
  const VariableEnvironnement invalide("SystemRoot", "\xff\xfe");
  EXPECT_EQ(dossier_systeme(), std::filesystem::path("C:\\Windows") / "System32");
}

TEST_F(LancementTest, AMissingLibraryWithoutInstallerStillStartsTheGame) {
  const auto programme = test::installer_jeu_temoin(jeu_);
  std::filesystem::remove(systeme_racine_ / "System32" / "vcruntime140.dll");
  // An installer that is a folder is no installer.
  std::filesystem::create_directories(installeur_runtime(jeu_));
  ASSERT_EQ(lancer_jeu(*application_), Resultat<void>());
  EXPECT_TRUE(test::attendre_journaux(programme, 1));
}

TEST_F(LancementTest, AMissingProgramAnswersWithTheSystemsText) {
  // Only the manifest is written, so it names a program that isn't on disk and the start itself
  // fails with ENOENT.
  test::ecrire_manifeste_installe(jeu_, "bin/Cloudmere");
  const std::string systeme = texte_erreur(std::error_code(ENOENT, std::system_category()));
  EXPECT_EQ(lancer_jeu(*application_), echec("the game doesn't start (" + systeme + ")"));
  ANGLAIS = false;
  EXPECT_EQ(lancer_jeu(*application_), echec("le jeu ne démarre pas (" + systeme + ")"));
  ANGLAIS = true;
  EXPECT_FALSE(verifier_jeu_lance(*application_));
  EXPECT_EQ(application_->principale->minimisations, 0);
}

TEST_F(LancementTest, ARefusedProgramPathAnswersTheRefusalAfterTheRuntimeCheck) {
  test::ecrire_manifeste_installe(jeu_, "../Cloudmere");
  const auto installeur = installeur_runtime(jeu_);
  test::installer_temoin(installeur);
  // Told to end in advance, the installer doesn't hold up lancer_jeu, which can then be called on
  // this thread.
  test::finir_temoins(installeur);
  std::filesystem::remove(systeme_racine_ / "System32" / "vcruntime140.dll");
  EXPECT_EQ(lancer_jeu(*application_), echec("path refused: ../Cloudmere"));
  // One run of the installer shows that the program path is judged after the runtime step; the
  // ".." in it would lead out of the game folder.
  EXPECT_EQ(test::lire_journaux(installeur).size(), 1u);
  EXPECT_FALSE(verifier_jeu_lance(*application_));
}

}  // namespace
}  // namespace lanceur
