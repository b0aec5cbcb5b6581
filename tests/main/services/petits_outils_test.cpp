// The small shared helpers: ASCII case folding, the digest form, trailing
// separators.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main/services/empreinte.h"
#include "main/services/separateur.h"
#include "main/services/texte_ascii.h"

namespace lanceur {
namespace {

TEST(TexteAscii, SeulesLesLettresAsciiChangent) {
  EXPECT_EQ(minuscules_ascii("Content-LENGTH: 12 .EXE"), "content-length: 12 .exe");
  // Non-ASCII bytes (É, a Turkish dotted I) stay as they are.
  EXPECT_EQ(minuscules_ascii("\xC3\x89t\xC4\xB0"), "\xC3\x89t\xC4\xB0");
  EXPECT_TRUE(egal_sans_casse_ascii("Content-Type", "content-type"));
  // A common prefix is not enough: the lengths must match too.
  EXPECT_FALSE(egal_sans_casse_ascii("Content-Type", "content-typ"));
  // É and é differ only in their second byte, 0x89 against 0xA9. That gap of 0x20 is the same as
  // between ASCII cases, so folding by flipping that bit on every byte would wrongly match them.
  EXPECT_FALSE(egal_sans_casse_ascii("\xC3\x89", "\xC3\xA9"));
}

TEST(EmpreinteTexte, SoixanteQuatreChiffresHexadecimauxMinuscules) {
  const std::string bonne(64, 'a');
  EXPECT_TRUE(est_empreinte_texte(bonne));
  EXPECT_TRUE(est_empreinte_texte(std::string(32, '0') + std::string(32, 'f')));
  // Each value breaks one rule: a length one short or one over, upper case, or a character outside
  // 0-9a-f at the right length of 64.
  for (const std::string& mauvaise : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                                      std::string(63, 'a') + "g", std::string(), std::string(63, 'a') + " "})
    EXPECT_FALSE(est_empreinte_texte(mauvaise)) << mauvaise;
}

TEST(SansSeparateurFinal, RetireLesSeparateursMaisGardeLaRacine) {
  struct Cas {
    const char* chemin;
    const char* attendu;
  };
  // The native text is compared because two std::filesystem::path objects holding "///" and "/"
  // compare equal, which would hide separators left on the root.
  for (const Cas& c : {Cas{"/a/b/", "/a/b"}, Cas{"/a/b///", "/a/b"}, Cas{"/a/b", "/a/b"}, Cas{"/", "/"},
                       Cas{"///", "/"}, Cas{"a/", "a"}, Cas{"", ""}})
    EXPECT_EQ(sans_separateur_final(c.chemin).native(), c.attendu) << c.chemin;
}

}  // namespace
}  // namespace lanceur
