// Paths by POSIX rules: "/" alone makes a path absolute, and the names that
// Windows reserves or takes for one file are ordinary, distinct names.
#include "systeme/chemins.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lanceur {
namespace {

namespace fs = std::filesystem;

TEST(Chemins, AbsoluParentEtNomParLesReglesPosix) {
  struct Cas {
    const char* chemin;
    bool absolu;
    const char* parent;
    const char* nom;
  };
  const Cas cas[] = {
      {"/jeux/cloudmere", true, "/jeux", "cloudmere"},
      {"/jeux/cloudmere//", true, "/jeux", "cloudmere"},
      {"/", true, "/", ""},
      {"jeux", false, "", "jeux"},
      {"C:\\Jeux", false, "", "C:\\Jeux"},
      {"\\\\serveur\\partage", false, "", "\\\\serveur\\partage"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(est_chemin_absolu(c.chemin), c.absolu) << c.chemin;
    EXPECT_EQ(chemin_parent(c.chemin), fs::path(c.parent)) << c.chemin;
    EXPECT_EQ(nom_final(c.chemin), fs::path(c.nom)) << c.chemin;
  }
  EXPECT_EQ(chemin_absolu("/a/./b/../c"), fs::path("/a/c"));
  EXPECT_EQ(chemin_absolu("x"), fs::current_path() / "x");
}

TEST(Chemins, NomsOrdinairesIci) {
  for (const char* nom : {"CON", "nul.txt", "COM1", "lpt9.log", "aux"})
    EXPECT_FALSE(est_nom_de_peripherique(nom));
  EXPECT_NE(cle_nom_relatif("a."), cle_nom_relatif("a"));
  EXPECT_NE(cle_nom_relatif("b "), cle_nom_relatif("b"));
  EXPECT_NE(cle_nom_relatif("Data/A"), cle_nom_relatif("data/a"));
}

}  // namespace
}  // namespace lanceur
