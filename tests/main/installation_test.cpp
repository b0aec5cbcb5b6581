// The install command against the test game server: its answer, its progress
// events, and the commands that keep answering while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "publication/publication.h"
#include "serveur_commun.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/hote_test.h"
#include "support/repondeur_test.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;
using test::envoyer;

// Publishes a two-file game as version 3.1 for each test and installs it with the `installer`
// command. One test lets the install finish, checks its events and a file, then repairs it. The
// other holds the download on the server and sends further commands meanwhile.
class InstallationCommandeTest : public ::testing::Test {
 protected:
  InstallationCommandeTest() : hote_(std::make_shared<test::HoteTest>(racine_ / "donnees")) {
    test::ecrire_fichier(racine_ / "source" / "bin" / "Cloudmere.exe", std::string(300'000, 'c'));
    test::ecrire_fichier(racine_ / "source" / "donnees.pak", std::string(200'000, 'd'));
    OptionsPublication options;
    options.version = "3.1";
    const auto publication = publier(racine_ / "source", test::serveur_commun().racine(), options);
    EXPECT_TRUE(publication) << publication.error();
  }
  // The server outlives the test: if an assertion ended a test early, its hold on the pieces would
  // also stall the next install.
  ~InstallationCommandeTest() override { test::serveur_commun().retirer_pannes(); }

  test::DossierTemporaire racine_;
  std::shared_ptr<test::HoteTest> hote_;
};

TEST_F(InstallationCommandeTest, AnInstallAnswersTheVersionAfterReportingEveryStepToThePage) {
  EXPECT_EQ(envoyer(hote_, "installer", R"({"reparer":false})")->texte(), R"(ok "3.1")");
  // The busy flag is already down when the answer arrives; the repair at the end of this test
  // depends on that, as a second task is refused while one runs.
  EXPECT_FALSE(hote_->en_cours());
  const auto evenements = hote_->evenements_recus();
  // Stops here on a short list, because front and back are undefined on an empty vector.
  ASSERT_GE(evenements.size(), 3u);
  for (const auto& [nom, charge] : evenements) EXPECT_EQ(nom, "progression");
  EXPECT_EQ(evenements.front().second, R"({"etape":"preparation","fait":0,"total":0})");
  // Only the step's name is fixed; the final counts are left open.
  EXPECT_TRUE(evenements.back().second.starts_with(R"({"etape":"fini",)")) << evenements.back().second;
  EXPECT_EQ(test::lire_fichier(racine_ / "donnees" / "jeu" / "donnees.pak"), std::string(200'000, 'd'));

  EXPECT_EQ(envoyer(hote_, "installer", R"({"reparer":true})")->texte(), R"(ok "3.1")");
}

// The install is held on its first piece for as long as the other commands
// take, so they answer while it runs however slow the machine is.
TEST_F(InstallationCommandeTest, TheStateThePreviewAndOtherCommandsAnswerWhileAnInstallRuns) {
  ServeurJeuTest& serveur = test::serveur_commun();
  serveur.remettre_compteurs();
  Panne retenue;
  retenue.retenir = true;
  // Set before the install is sent, otherwise pieces could be served before the hold exists.
  serveur.regler_panne("morceaux/*", retenue);

  const auto installation = envoyer(hote_, "installer", R"({"reparer":false})");
  // Once a piece has been requested, the install is known to be under way and held.
  ASSERT_TRUE(test::attendre_que([&] {
    for (const RequeteRecue& r : serveur.journal())
      if (r.chemin.starts_with("morceaux/")) return true;
    return false;
  }));
  // All four commands are sent before an answer is read, so none waits for another one's result.
  const auto etat = envoyer(hote_, "etat");
  const auto apercu = envoyer(hote_, "apercu");
  const auto examen = envoyer(hote_, "examiner_deplacement", R"({"parent":"/"})");
  const auto seconde = envoyer(hote_, "installer", R"({"reparer":true})");
  EXPECT_TRUE(etat->texte().starts_with("ok {")) << etat->texte();
  EXPECT_EQ(apercu->texte(), R"(ok {"version_serveur":"3.1","jeu_lance":false})");
  // Only the arrival counts here, since what is found about "/" depends on the machine.
  EXPECT_TRUE(examen->attendre());
  EXPECT_EQ(seconde->texte(), "erreur Another task is already running, wait for it to finish.");
  // Checked before the hold is lifted, which proves that the four answers came during the install.
  EXPECT_FALSE(installation->arrivee());
  serveur.retirer_panne("morceaux/*");

  EXPECT_EQ(installation->texte(std::chrono::seconds(30)), R"(ok "3.1")");
  EXPECT_FALSE(hote_->en_cours());
}

}  // namespace
}  // namespace lanceur
