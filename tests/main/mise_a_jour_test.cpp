// The launcher's self-update through its command, against the test game
// server: the installer is the stand-in program.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "main/services/version.h"
#include "mise_a_jour/remise.h"
#include "publication/fichiers_serveur.h"
#include "serveur_commun.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/environnement.h"
#include "support/hote_test.h"
#include "support/repondeur_test.h"
#include "support/temoin.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;
using test::envoyer;

// Each test gets its own folder, holding both the launcher's data and the folder that
// XDG_RUNTIME_DIR points to. The published files sit on the server shared by the whole binary, so
// a test publishes the version it needs before it sends the command.
class MiseAJourTest : public ::testing::Test {
 protected:
  // racine_ is declared first because the other members build their paths from it. It is also
  // destroyed last, after the host and the variable that use those paths.
  MiseAJourTest()
      : temporaire_("XDG_RUNTIME_DIR", (racine_ / "temporaire").string()),
        hote_(std::make_shared<test::HoteTest>(racine_ / "donnees")) {
    // The first call starts the server and sets the server address, so this has to happen before a
    // command is sent.
    test::serveur_commun();
    std::filesystem::create_directories(racine_ / "temporaire");
  }
  ~MiseAJourTest() override { test::finir_temoins(installeur_); }

  // ASSERT_TRUE leaves only this helper; the calling test goes on after a failed publication.
  void publier_installeur(std::string_view version) {
    test::installer_temoin(racine_ / "source" / NOM);
    const auto publie = publier_lanceur(test::serveur_commun().racine(), racine_ / "source" / NOM, version);
    ASSERT_TRUE(publie) << publie.error();
  }

  // The same name serves for the source file and the downloaded one. It stays the same when a test
  // publishes 0.4.0, since the version is passed separately.
  static constexpr std::string_view NOM = "Cloudmere-Setup-9.0.0.exe";
  test::DossierTemporaire racine_;
  test::VariableEnvironnement temporaire_;
  std::shared_ptr<test::HoteTest> hote_;
  std::filesystem::path dossier_ = racine_ / "temporaire" / "nuvolane-lanceur-maj";
  std::filesystem::path installeur_ = dossier_ / NOM;
};

TEST_F(MiseAJourTest, TheInstallerStartsWithItsSwitchesAndTheExitRequestFollowsTheAnswer) {
  publier_installeur("9.0.0");
  test::ecrire_fichier(dossier_ / "reste-d-avant.txt", "ancien");

  // The exit comes DELAI_AVANT_SORTIE after the answer, so at least that
  // long after the request was sent; the upper bound only says "promptly".
  const auto envoi = std::chrono::steady_clock::now();
  const auto reponse = envoyer(hote_, "lanceur_mettre_a_jour");
  ASSERT_EQ(reponse->texte(), "ok null");
  const auto repondu = std::chrono::steady_clock::now();
  EXPECT_FALSE(hote_->en_cours());
  EXPECT_FALSE(std::filesystem::exists(dossier_ / "reste-d-avant.txt"));

  ASSERT_TRUE(test::attendre_journaux(installeur_, 1));
  EXPECT_EQ(test::lire_journaux(installeur_).at(0).arguments,
            (std::vector<std::string>{"/P", "/UPDATE", "/R"}));

  ASSERT_TRUE(hote_->attendre_sortie());
  const auto [code, quand] = hote_->sorties.at(0);
  EXPECT_EQ(code, 0);
  EXPECT_GE(quand - envoi, DELAI_AVANT_SORTIE);
  EXPECT_LE(quand - repondu, 5s);
  EXPECT_EQ(hote_->nettoyages, 0);
}

TEST_F(MiseAJourTest, NothingNewerPublishedLeavesTheOldDownloadFolderAndNeverExits) {
  publier_installeur(VERSION_LANCEUR);
  test::ecrire_fichier(dossier_ / "reste-d-avant.txt", "ancien");
  EXPECT_EQ(envoyer(hote_, "lanceur_mettre_a_jour")->texte(),
            "erreur the new launcher version is no longer online, try again later");
  EXPECT_FALSE(hote_->en_cours());
  EXPECT_TRUE(std::filesystem::exists(dossier_ / "reste-d-avant.txt"));
  EXPECT_FALSE(hote_->attendre_sortie(600ms));
}

TEST_F(MiseAJourTest, AnInstallerThatCantStartIsReportedAndTheLauncherStays) {
  // Published without the execute permission: the download keeps the bytes,
  // the start is refused.
  test::ecrire_fichier(racine_ / "source" / NOM, "pas un programme");
  const auto publie = publier_lanceur(test::serveur_commun().racine(), racine_ / "source" / NOM, "9.0.0");
  ASSERT_TRUE(publie) << publie.error();
  const std::string texte = envoyer(hote_, "lanceur_mettre_a_jour")->texte();
  // Only the start is compared, because the system's reason follows in the parentheses.
  EXPECT_TRUE(texte.starts_with("erreur the update doesn't start (")) << texte;
  EXPECT_FALSE(hote_->en_cours());
  EXPECT_FALSE(hote_->attendre_sortie(600ms));
}

// The window closed during the wait: the exit request is refused, so the
// thread cleans up and ends the process itself, with code 0.
TEST(QuitterApresDelai, AfterTheLoopEndedItCleansUpAndEndsTheProcessWith0) {
  // This style runs the test binary again for the child process instead of only forking, which
  // matters when threads already exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto hote = std::make_shared<test::HoteTest>();
  hote->sortie_acceptee = false;
  hote->message_nettoyage = "nettoyage fait";
  // The cleanup happens in the child, where the parent can't read the host's counters. The message
  // matched on the child's stderr is what proves that it ran.
  EXPECT_EXIT(quitter_apres_delai(hote), ::testing::ExitedWithCode(0), "nettoyage fait");
}

}  // namespace
}  // namespace lanceur
