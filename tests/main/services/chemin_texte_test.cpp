/*
 * Checks the conversions between UTF-8, UTF-16 and filesystem paths. Malformed input is not
 * refused: its bad parts become U+FFFD, and the tables fix how many. Well-formed text must come
 * through unchanged, embedded NUL included.
 */
#include "main/services/chemin_texte.h"

#include <gtest/gtest.h>

namespace lanceur {
namespace {

constexpr const char* FFFD = "\xEF\xBF\xBD";

// A valid start that is cut short gets one replacement, while a byte that can't belong to a
// sequence gets its own. E2 82 is a good beginning, so it gives one; after E0 the byte 80 is not
// allowed, so E0 80 AF gives three.
TEST(Utf8, ValiditeEtRemplacement) {
  struct Cas {
    std::string_view octets;
    bool valide;
    std::string attendu;
  };
  const std::string r = FFFD;
  // Some literals are split because a hex escape takes all the hex digits after it: "\xFFb" would
  // be a single, too large value. The NUL row passes its length, or the view would end at the NUL.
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

#ifndef _WIN32  // a path of bytes
TEST(Utf8, TexteDUnCheminGardeSesOctets) {
  const std::filesystem::path chemin(std::string("/jeux/\xFFnom"));
  EXPECT_EQ(texte_chemin(chemin), std::string("/jeux/") + FFFD + "nom");
  // The replacement is for the text only; the path must keep the byte FF, or it would name another
  // file.
  EXPECT_EQ(chemin.native(), "/jeux/\xFFnom");
}
#endif

TEST(Utf16, ConversionsDansLesDeuxSens) {
  struct Cas {
    std::wstring utf16;
    std::string utf8;
  };
  const std::string r = FFFD;
  const Cas bien_formes[] = {
      {L"", ""},
      {L"C:\\Jeux\\caf\u00e9", "C:\\Jeux\\caf\xC3\xA9"},
      {L"\u20AC", "\xE2\x82\xAC"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Cas& c : bien_formes) {
    EXPECT_EQ(utf8_depuis_utf16(c.utf16), c.utf8) << testing::PrintToString(c.utf8);
    EXPECT_EQ(utf16_depuis_utf8(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
  }
  // Lone surrogates, either half, at the end or before another unit.
  EXPECT_EQ(utf8_depuis_utf16(std::wstring{L'a', wchar_t(0xD800)}), "a" + r);
  EXPECT_EQ(utf8_depuis_utf16(std::wstring{wchar_t(0xDC00), L'b'}), r + "b");
  // The first D800 has no low half after it and is replaced; the second joins DC00 to form
  // U+10000.
  EXPECT_EQ(utf8_depuis_utf16(std::wstring{wchar_t(0xD800), wchar_t(0xD800), wchar_t(0xDC00)}),
            r + "\xF0\x90\x80\x80");
  // Invalid UTF-8 becomes one U+FFFD per maximal invalid part, as remplacer_utf8_invalide does.
  EXPECT_EQ(utf16_depuis_utf8("a\xFF\xE2\x82z"), L"a\uFFFD\uFFFDz");
}

TEST(Utf16, CheminDepuisTexteRedonneLeMemeTexte) {
  // The samples hold characters of two, three and four bytes, all valid, so both functions must
  // return the exact starting bytes.
  for (const std::string texte : {"jeux/caf\xC3\xA9", "\xE6\xB8\xB8\xE6\x88\x8F/\xF0\x9F\x98\x80"}) {
    const std::filesystem::path chemin = chemin_depuis_texte(texte);
    EXPECT_EQ(texte_chemin(chemin), texte);
    EXPECT_EQ(argument_chemin(chemin), texte);
  }
}

}  // namespace
}  // namespace lanceur
