// Writes on a volume that fails at close(), as a network volume reports a
// late write error there: the failure is the write's, never a success.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

#include "support/dossier_temporaire.h"
#include "support/processus_test.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FermetureRefusee : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(point_);
    volume_.emplace(VOLUME_FERMETURE_REFUSEE, std::vector<std::string>{point_.string()});
    const auto ligne = volume_->attendre_ligne(
        [](std::string_view l) { return l == "PRET" || l.starts_with("INDISPONIBLE"); }, 10s);
    ASSERT_TRUE(ligne) << "the FUSE volume never answered";
    if (*ligne != "PRET") {
      GTEST_SKIP() << *ligne;
    }
    monte_ = true;
  }
  void TearDown() override {
    // Unmounted first: the volume's program then ends by itself.
    if (monte_) {
      EXPECT_EQ(std::system(("umount " + point_.string()).c_str()), 0);
    }
    if (volume_) volume_->attendre(10s);
  }

  test::DossierTemporaire tmp_;
  fs::path point_ = tmp_ / "volume";
  std::optional<test::ProcessusTest> volume_;
  bool monte_ = false;
};

TEST_F(FermetureRefusee, LEchecALaFermetureEstRendu) {
  const std::error_code eio(EIO, std::system_category());
  EXPECT_EQ(ecrire_fichier_entier(point_ / "entier", "contenu"), eio);

  auto flux = FichierEcriture::creer(point_ / "flux");
  ASSERT_TRUE(flux.has_value()) << flux.error().message();
  const std::string contenu = "contenu";
  EXPECT_FALSE(flux->ecrire(std::as_bytes(std::span(contenu))));  // taken: the failure comes at the close
  EXPECT_EQ(flux->fermer(), eio);
}

}  // namespace
}  // namespace lanceur
