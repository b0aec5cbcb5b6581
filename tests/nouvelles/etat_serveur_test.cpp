/*
 * These tests feed interpreter_etat_serveur a Date header and a body directly, without a network,
 * and check the state it derives. The server is online when the header's time minus maj falls
 * within a window; the other fields are read independently of that. Unusable input lowers fields
 * to their defaults instead of failing.
 */
#include "nouvelles/etat_serveur.h"

#include <gtest/gtest.h>

namespace lanceur {
namespace {

// 1734567890 is Thu, 19 Dec 2024 00:24:50 GMT.
constexpr const char* DATE = "Thu, 19 Dec 2024 00:24:50 GMT";

TEST(EtatServeur, FenetreEnLigneJugeeParLEnteteDate) {
  struct Cas {
    const char* maj;
    bool en_ligne;
    std::int64_t ecart;
  };
  // Online means a gap above -300 and below 30, both ends excluded. maj is cut to whole seconds
  // before subtracting, so 1734567889.1 gives 1, and 1e300 is clamped to the largest signed 64-bit
  // value.
  const Cas cas[] = {
      {"1734567861", true, 29},
      {"1734567860", false, 30},
      {"1734568189", true, -299},
      {"1734568190", false, -300},
      {"1734567890.9", true, 0},
      {"1734567889.1", true, 1},
      {"1e300", false, 1734567890 - INT64_MAX},
  };
  for (const Cas& c : cas) {
    const auto etat = interpreter_etat_serveur(DATE, std::string("{\"maj\":") + c.maj + "}");
    EXPECT_EQ(etat.en_ligne, c.en_ligne) << c.maj;
    EXPECT_EQ(etat.ecart, c.ecart) << c.maj;
  }
}

TEST(EtatServeur, ChampsLusSelonLeurForme) {
  const auto etat = interpreter_etat_serveur(
      std::nullopt, R"({"joueurs":3,"joueurs_max":50,"version":"1.2","maj":1734567890,"autre":[1]})");
  EXPECT_EQ(etat, (EtatServeur{false, 3, 50, "1.2", std::nullopt}));

  // A count has to be written as a non-negative integer. 3.0 and 1e2 are refused for their form
  // although their values are whole, and the field falls back to 0.
  for (const char* joueurs : {"3.0", "-1", "\"3\"", "null", "1e2"}) {
    EXPECT_EQ(interpreter_etat_serveur(DATE, std::string("{\"joueurs\":") + joueurs + "}").joueurs, 0u)
        << joueurs;
  }
  const auto maj_texte = interpreter_etat_serveur(DATE, R"({"maj":"1734567890","version":7})");
  EXPECT_FALSE(maj_texte.en_ligne);
  EXPECT_EQ(maj_texte.ecart, std::nullopt);
  EXPECT_EQ(maj_texte.version, std::nullopt);
  // A Date header with a byte outside visible ASCII counts as none.
  EXPECT_EQ(interpreter_etat_serveur("Thu, 19 Dec 2024 00:24:50 GMT\x7f", "{\"maj\":1734567890}").ecart,
            std::nullopt);
}

TEST(EtatServeur, CorpsInutilisablesDonnentLEtatHorsLigne) {
  for (const char* corps : {"", "[1,2]", "pas du json", "{\"maj\":", "3", "null", "\xef\xbb\xbf{}"}) {
    EXPECT_EQ(interpreter_etat_serveur(DATE, corps), EtatServeur{}) << corps;
  }
  EXPECT_EQ(ecrire_etat_serveur(EtatServeur{}),
            R"({"en_ligne":false,"joueurs":0,"joueurs_max":0,"version":null,"ecart":null})");
  // A negative gap, from a maj later than the header, is written as it is.
  EXPECT_EQ(ecrire_etat_serveur(EtatServeur{true, 2, 8, "v\"1", -5}),
            R"({"en_ligne":true,"joueurs":2,"joueurs_max":8,"version":"v\"1","ecart":-5})");
}

}  // namespace
}  // namespace lanceur
