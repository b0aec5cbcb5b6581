/*
 * Checks UTF-8 validation and repair against one table of byte strings, then the conversion of a
 * path to text. Valid input must come back unchanged, and invalid bytes become U+FFFD. The path
 * conversion repairs only the returned text.
 */
#include "main/services/chemin_texte.h"

#include <gtest/gtest.h>

namespace lanceur {
namespace {

// U+FFFD, the replacement character, encoded in UTF-8.
constexpr const char* FFFD = "\xEF\xBF\xBD";

TEST(Utf8, ValiditeEtRemplacement) {
  struct Cas {
    std::string_view octets;
    bool valide;
    std::string attendu;
  };
  const std::string r = FFFD;
  // A sequence cut short gives one replacement for all its bytes: E2 82 gives one. When the second
  // byte can't follow the first, each byte gets its own: ED A0 80 gives three. The literal before
  // "b" is split because a \x escape would take the b as another hex digit.
  const Cas cas[] = {
      {"", true, ""},
      {"Jeux/Cloudmère", true, "Jeux/Cloudmère"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       false, "a" + r + "b"},
      {"\x80", false, r},
      {"\xC0\xAF", false, r + r},                  // overlong "/"
      {"\xE0\x80\xAF", false, r + r + r},          // overlong, 3 bytes
      {"\xED\xA0\x80", false, r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
      {"\xE2\x82", false, r},                      // cut at the end: one replacement
      {"\xE2\x82"
       "x",
       false, r + "x"},
      {"\xF0\x9F\x98"
       "\xC3\xA9",
       false, r + "\xC3\xA9"},
      {std::string_view("a\0b", 3), true, std::string("a\0b", 3)},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(est_utf8_valide(c.octets), c.valide) << testing::PrintToString(std::string(c.octets));
    EXPECT_EQ(remplacer_utf8_invalide(c.octets), c.attendu) << testing::PrintToString(std::string(c.octets));
  }
}

TEST(Utf8, TexteDUnCheminGardeSesOctets) {
  const std::filesystem::path chemin(std::string("/jeux/\xFFnom"));
  EXPECT_EQ(texte_chemin(chemin), std::string("/jeux/") + FFFD + "nom");
  // The path itself keeps its raw byte, so it still names the same file on disk.
  EXPECT_EQ(chemin.native(), "/jeux/\xFFnom");
}

}  // namespace
}  // namespace lanceur
