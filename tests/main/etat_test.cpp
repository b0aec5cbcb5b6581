// The state and preview commands against the test game server.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "dossiers/contexte.h"
#include "main/hote/hote.h"
#include "main/services/version.h"
#include "publication/publication.h"
#include "serveur_commun.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/hote_test.h"
#include "support/jeu_temoin.h"
#include "support/repondeur_test.h"
#include "support/temoin.h"
#include "systeme/faits.h"

namespace lanceur {
namespace {

using test::envoyer;

// Publishes version 2.0 on the shared server for each test, then sends `etat` and `apercu` to a
// new host and compares the answer texts. The cases are a game that isn't installed, a launched
// game that runs and then ends, and a host without a data folder. The two commands must agree on
// the server's version and on whether the game runs.
class EtatCommandeTest : public ::testing::Test {
 protected:
  EtatCommandeTest() : application_(std::make_shared<test::HoteTest>(racine_ / "donnees")) {
    auto& serveur = test::serveur_commun();
    test::ecrire_fichier(racine_ / "source" / "bin" / "Cloudmere.exe", "programme");
    OptionsPublication options;
    options.version = "2.0";
    const auto publication = publier(racine_ / "source", serveur.racine(), options);
    EXPECT_TRUE(publication) << publication.error();
  }
  ~EtatCommandeTest() override { test::finir_temoins(temoin_); }

  // Must stay the first member: application_ and temoin_ are initialised from it, and it is
  // destroyed after them.
  test::DossierTemporaire racine_;
  std::shared_ptr<test::HoteTest> application_;
  std::filesystem::path temoin_ = racine_ / "ailleurs" / "jeu-reel";
};

TEST_F(EtatCommandeTest, TheStateAndThePreviewCarryTheServersVersion) {
  const std::string etat = envoyer(application_, "etat")->texte();
  EXPECT_TRUE(etat.starts_with(
      R"(ok {"installe":false,"marque":false,"version_locale":null,"version_serveur":"2.0",)"))
      << etat;
  EXPECT_TRUE(etat.ends_with(R"("jeu_lance":false,"lanceur":")" + std::string(VERSION_LANCEUR) + "\"}"))
      << etat;
  // The extra argument has no effect: the answer has the same form as in the calls without
  // arguments further down.
  EXPECT_EQ(envoyer(application_, "apercu", R"({"x":1})")->texte(),
            R"(ok {"version_serveur":"2.0","jeu_lance":false})");
}

// The game's program is a link to a program outside the game folder: only
// the launched-game record can tell that it runs.
TEST_F(EtatCommandeTest, WhileTheLaunchedGameRunsBothSayItEvenWhenTheScanCantSeeIt) {
  const auto jeu = racine_ / "donnees" / "jeu";
  test::ecrire_manifeste_installe(jeu, "bin/Cloudmere");
  test::installer_temoin(temoin_);
  std::filesystem::create_directories(jeu / "bin");
  std::filesystem::create_symlink(temoin_, jeu / "bin" / "Cloudmere");

  ASSERT_EQ(envoyer(application_, "lancer")->texte(), "ok null");
  ASSERT_TRUE(test::attendre_journaux(temoin_, 1));
  // Proves the premise: if the scan saw the game, the two true answers below would not show that
  // the record was used.
  EXPECT_FALSE(jeu_en_marche(jeu));
  EXPECT_NE(envoyer(application_, "etat")->texte().find(R"("jeu_lance":true,)"), std::string::npos);
  EXPECT_EQ(envoyer(application_, "apercu")->texte(), R"(ok {"version_serveur":"2.0","jeu_lance":true})");

  test::finir_temoins(temoin_);
  // The end of the process is noticed with a delay, so this polls before the commands are asked
  // again.
  ASSERT_TRUE(test::attendre_que([&] { return !verifier_jeu_lance(*application_); }));
  EXPECT_NE(envoyer(application_, "etat")->texte().find(R"("jeu_lance":false,)"), std::string::npos);
  EXPECT_EQ(envoyer(application_, "apercu")->texte(), R"(ok {"version_serveur":"2.0","jeu_lance":false})");
}

// Holding JeuLance's lock would block a running check: the answer comes
// anyway, so none was made.
TEST_F(EtatCommandeTest, WithoutADataFolderTheContextsTextComesBackAndNoRunningCheckIsMade) {
  application_->resolveur_test().regler(echec("unknown path"));
  // The expected text is taken from the loading function itself, so the commands must pass its
  // error on unchanged, after "erreur ".
  const auto attendu = charger_contexte_application(application_->dossier_donnees_application());
  ASSERT_FALSE(attendu);
  const std::lock_guard verrou(application_->jeu_lance().verrou);
  EXPECT_EQ(envoyer(application_, "etat")->texte(), "erreur " + attendu.error());
  EXPECT_EQ(envoyer(application_, "apercu")->texte(), "erreur " + attendu.error());
}

}  // namespace
}  // namespace lanceur
