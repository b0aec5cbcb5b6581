// A FUSE volume whose close() fails, as a network volume reports a late write
// error there, mounted on "volume" in a test's temporary folder for the
// length of each test. The including test target defines
// VOLUME_FERMETURE_REFUSEE as the path of the volume's program; where FUSE
// is missing the test skips with the program's reason.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/dossier_temporaire.h"
#include "support/processus_test.h"

namespace lanceur::test {

class VolumeFermetureRefusee : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace std::chrono_literals;
    std::filesystem::create_directory(point_);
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
    using namespace std::chrono_literals;
    // Unmounted first: the volume's program then ends by itself.
    if (monte_) {
      EXPECT_EQ(std::system(("umount " + point_.string()).c_str()), 0);
    }
    if (volume_) volume_->attendre(10s);
  }

  DossierTemporaire tmp_;
  std::filesystem::path point_ = tmp_ / "volume";
  std::optional<ProcessusTest> volume_;
  bool monte_ = false;
};

}  // namespace lanceur::test
