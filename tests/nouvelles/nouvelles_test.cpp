/*
 * These tests check reecrire_json, which parses a body and writes it back compact with sorted
 * members, or returns nothing when it can't be read. The content is not interpreted, so a bare
 * number passes.
 */
#include "nouvelles/nouvelles.h"

#include <gtest/gtest.h>

namespace lanceur {
namespace {

TEST(Nouvelles, ValeurReecriteCompacteAvecMembresTries) {
  struct Cas {
    const char* corps;
    const char* attendu;
  };
  const Cas cas[] = {
      {R"( [ {"titre":"B","date":"2025-01-02","b":1,"a":[{"z":1,"y":2}]} ] )",
       R"([{"a":[{"y":2,"z":1}],"b":1,"date":"2025-01-02","titre":"B"}])"},
      {"{\"\xc3\xa9\":1,\"z\":2,\"Z\":3}", "{\"Z\":3,\"z\":2,\"\xc3\xa9\":1}"},
      {"42", "42"},
      {"null", "null"},
      {"-7", "-7"},
      {"1.5", "1.5"},
      {R"("<b>\u00e9</b>")", "\"<b>\xc3\xa9</b>\""},
  };
  for (const Cas& c : cas) {
    const auto texte = reecrire_json(c.corps);
    ASSERT_TRUE(texte.has_value()) << c.corps;
    EXPECT_EQ(*texte, c.attendu) << c.corps;
  }
}

TEST(Nouvelles, CorpsIllisibles) {
  for (const char* corps : {"", "[1,", "\xef\xbb\xbf[]", "[\"\xff\"]", "nul"}) {
    EXPECT_FALSE(reecrire_json(corps).has_value()) << corps;
  }
  // Far deeper than any news file: refused, not a stack overflow.
  const std::string profond = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(reecrire_json(profond).has_value());
  // The depth limit must therefore lie somewhere between 100 and 100000 levels.
  const std::string raisonnable = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(reecrire_json(raisonnable).has_value());
}

}  // namespace
}  // namespace lanceur
