#include "installation/chemin_jeu.h"

#include <gtest/gtest.h>

#include <string>

#include "main/services/langue.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

TEST(JoindreChemin, RefusDesCheminsDangereux) {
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

TEST(JoindreChemin, JointurePartieParPartie) {
  EXPECT_EQ(joindre_chemin("/base", "a/b/c"), fs::path("/base/a/b/c"));
  EXPECT_EQ(joindre_chemin("/base", "a/.../b"), fs::path("/base/a/.../b"));
  EXPECT_EQ(joindre_chemin("/base", "Mon jeu/é.pak"), fs::path("/base/Mon jeu/é.pak"));
  EXPECT_EQ(joindre_chemin("/base", ".cache"), fs::path("/base/.cache"));
}

TEST(JoindreChemin, MessageEnFrancais) {
  ANGLAIS = false;
  const auto r = joindre_chemin("/base", "../x");
  ANGLAIS = true;
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "chemin refusé : ../x");
}

}  // namespace
}  // namespace lanceur
