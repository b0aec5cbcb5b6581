/*
 * Checks that a file's identity follows the file itself, whatever path leads to it, and not its
 * content.
 */
#include "systeme/identite.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

TEST(IdentiteFichier, MemeFichierSousDeuxNoms) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "vrai/a.pak", "a");
  test::ecrire_fichier(tmp / "vrai/b.pak", "a");
  fs::create_directory_symlink("vrai", tmp / "alias");
  fs::create_hard_link(tmp / "vrai/a.pak", tmp / "dur");

  const auto a = identite_fichier(tmp / "vrai/a.pak");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(identite_fichier(tmp / "alias/a.pak"), a);
  EXPECT_EQ(identite_fichier(tmp / "dur"), a);
  // Same content, yet another file.
  EXPECT_NE(identite_fichier(tmp / "vrai/b.pak"), a);
  EXPECT_FALSE(identite_fichier(tmp / "absent").has_value());
  // Equal identities must hash alike, or a hashed container would hold one file twice.
  EXPECT_EQ(HachageIdentite{}(*a), HachageIdentite{}(*identite_fichier(tmp / "dur")));
}

}  // namespace
}  // namespace lanceur
