#include "installation/chemin_jeu.h"

#include <gtest/gtest.h>

#include <string>

#include "main/services/chemin_texte.h"
#include "main/services/langue.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

TEST(JoindreChemin, RefusDesCheminsDangereux) {
  // The explicit length of 19 keeps the NUL and the climbing parts after it, which a C string
  // would drop.
  const std::string nul_au_milieu("a\0/../../etc/passwd", 19);
  for (const std::string& texte :
       {std::string(""), std::string("/a"), std::string("a\\b"), std::string("C:a"), std::string("a//b"),
        std::string("a/"), std::string("./a"), std::string("a/../b"), std::string(".."), std::string("a/."),
        nul_au_milieu}) {
    const auto r = joindre_chemin("/base", texte);
    ASSERT_FALSE(r.has_value()) << texte;
    EXPECT_EQ(r.error(), "path refused: " + texte);
  }
}

// The launcher's own entries at the top of the game folder are never game
// files; the same names further down are.
TEST(JoindreChemin, LesNomsDuLanceurEnTeteSontRefuses) {
  for (const char* texte :
       {"lanceur-telechargement", "lanceur-telechargement/ab.zst", "lanceur-telechargement/a/b",
        "lanceur-version.json", "lanceur-version.json.nouveau", "lanceur-nuvolane.txt",
        "lanceur-nuvolane.txt/x", "lanceur-copie-en-cours.txt"}) {
    EXPECT_EQ(joindre_chemin("/base", texte), echec(std::string("path refused: ") + texte));
  }
  for (const char* texte :
       {"jeu/lanceur-version.json", "jeu/lanceur-telechargement/ab.zst", "lanceur-version.jsonx",
        "lanceur-telechargement2/a", "Lanceur-nuvolane.txt.bak"}) {
    EXPECT_EQ(joindre_chemin("/base", texte), fs::path("/base") / texte);
  }
}

TEST(JoindreChemin, JointurePartieParPartie) {
  EXPECT_EQ(joindre_chemin("/base", "a/b/c"), fs::path("/base/a/b/c"));
  EXPECT_EQ(joindre_chemin("/base", "a/.../b"), fs::path("/base/a/.../b"));
  // The part is UTF-8 text: the same name on every system, never the ANSI
  // code page's reading of its bytes.
  EXPECT_EQ(joindre_chemin("/base", "Mon jeu/é.pak"), chemin_depuis_texte("/base/Mon jeu/é.pak"));
  EXPECT_EQ(texte_chemin(joindre_chemin("/base", "Mon jeu/é.pak")->filename()), "é.pak");
  EXPECT_EQ(joindre_chemin("/base", ".cache"), fs::path("/base/.cache"));
}

// A device name opens the device on Windows, whatever follows it; here it is
// an ordinary name.
TEST(JoindreChemin, NomsDePeripheriquesSelonLeSysteme) {
#ifdef _WIN32
  const bool refuses = true;
#else
  const bool refuses = false;
#endif
  for (const char* texte : {"nul.txt", "Data/aux.txt", "COM1", "CON.txt", "lpt9/x", "prn.tar.gz", "Nul "}) {
    const auto r = joindre_chemin("/base", texte);
    EXPECT_EQ(!r.has_value(), refuses) << texte;
    if (!r) {
      EXPECT_EQ(r.error(), std::string("path refused: ") + texte);
    }
  }
  // The launcher's own names, as the system reads them.
  for (const char* texte : {"lanceur-version.json.", "LANCEUR-NUVOLANE.TXT ", "lanceur-telechargement./a"}) {
    EXPECT_EQ(!joindre_chemin("/base", texte).has_value(), refuses) << texte;
  }
  for (const char* texte : {"console.txt", "com10", "Data/nul_.pak", "a.nul"})
    EXPECT_TRUE(joindre_chemin("/base", texte).has_value()) << texte;
}

TEST(JoindreChemin, MessageEnFrancais) {
  ANGLAIS = false;
  const auto r = joindre_chemin("/base", "../x");
  // The language is a global, so it is restored before the assertions, which may leave the test
  // early.
  ANGLAIS = true;
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "chemin refusé : ../x");
}

}  // namespace
}  // namespace lanceur
