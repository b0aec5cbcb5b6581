#include "systeme/liberation_differee.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/dossier_temporaire.h"
#include "systeme/processus.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

std::size_t poignees_ouvertes() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Names go at once and in order; every handle is closed by the end, even
// with far more files than the handles it keeps at a time.
TEST(LiberationDifferee, LesNomsPartentAussitotLesPoigneesALaFin) {
  test::DossierTemporaire tmp;
  const std::size_t avant = poignees_ouvertes();
  {
    LiberationDifferee liberation;
    for (int i = 0; i < 2000; ++i) {
      const fs::path f = tmp / std::to_string(i);
      test::ecrire_fichier(f, std::string(4096, 'x'));
      ASSERT_FALSE(liberation.supprimer(f)) << i;
      ASSERT_FALSE(fs::exists(fs::symlink_status(f))) << i;
    }
  }
  EXPECT_EQ(poignees_ouvertes(), avant);
  EXPECT_TRUE(fs::is_empty(tmp.chemin()));
}

TEST(LiberationDifferee, LienTubeEtErreursDuSysteme) {
  test::DossierTemporaire tmp;
  LiberationDifferee liberation;
  // A link goes, not its target, whether the target is a file or a folder.
  test::ecrire_fichier(tmp / "cible" / "f", "garde");
  fs::create_symlink(tmp / "cible", tmp / "lien-dossier");
  fs::create_symlink(tmp / "cible" / "f", tmp / "lien-fichier");
  EXPECT_FALSE(liberation.supprimer(tmp / "lien-dossier"));
  EXPECT_FALSE(liberation.supprimer(tmp / "lien-fichier"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "lien-dossier")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "lien-fichier")));
  EXPECT_EQ(test::lire_fichier(tmp / "cible" / "f"), "garde");

  // A named pipe nobody writes to is deleted without waiting for a writer.
  auto mkfifo = Processus::demarrer("mkfifo", {(tmp / "tube").string()});
  ASSERT_TRUE(mkfifo && mkfifo->attendre() == 0);
  EXPECT_FALSE(liberation.supprimer(tmp / "tube"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "tube")));

  // Never a folder, with the system's own error; nothing at the path is no error.
  EXPECT_EQ(liberation.supprimer(tmp / "cible"), std::error_code(EISDIR, std::system_category()));
  EXPECT_TRUE(fs::is_directory(tmp / "cible"));
  EXPECT_FALSE(liberation.supprimer(tmp / "absent"));
  EXPECT_EQ(liberation.supprimer(tmp / "cible" / "f" / "x"),
            std::error_code(ENOTDIR, std::system_category()));
}

}  // namespace
}  // namespace lanceur
