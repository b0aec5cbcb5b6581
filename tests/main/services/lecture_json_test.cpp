#include "main/services/lecture_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanceur {
namespace {

// A record with every kind of field, one list of records nested in it.
struct Piece {
  std::string h;
  std::uint64_t t = 0;
  bool operator==(const Piece&) const = default;
};

struct Enregistrement {
  std::string nom;
  std::uint64_t n = 0;
  std::optional<std::string> o;
  std::vector<Piece> pieces;
  bool operator==(const Enregistrement&) const = default;
};

const DescriptionJson<Enregistrement>& description() {
  static const auto d = DescriptionJson<Enregistrement>()
                            .texte("nom", &Enregistrement::nom)
                            .entier("n", &Enregistrement::n)
                            .texte_ou_nul("o", &Enregistrement::o)
                            .liste("pieces", &Enregistrement::pieces,
                                   DescriptionJson<Piece>().texte("h", &Piece::h).entier("t", &Piece::t));
  return d;
}

std::optional<Enregistrement> lire(std::string_view texte) { return lire_json(texte, description()); }

TEST(LectureJson, TextesAcceptes) {
  struct Cas {
    std::string texte;
    Enregistrement attendu;
  };
  const Enregistrement base{"a", 1, "x", {{"p", 2}}};
  const std::vector<Cas> cas = {
      {R"({"nom":"a","n":1,"o":"x","pieces":[{"h":"p","t":2}]})", base},
      {" \t\r\n{ \"pieces\" : [ { \"t\" : 2 , \"h\" : \"p\" } ] , \"o\":\"x\",\"n\":1,\"nom\":\"a\" } "
       "\n\t\r ",
       base},
      {R"(["a",1,"x",[["p",2]]])", base},
      {R"({"nom":"a","n":1,"o":"x","pieces":[["p",2]]})", base},
      {R"(["a",1,"x",[{"h":"p","t":2}]])", base},
      // Unknown keys, however nested, with any value, even repeated.
      {R"({"z":{"a":[1,{"b":[[[]]]}],"a":-1.5e-3},"nom":"a","n":1,"z":null,"o":"x","y":true,)"
       R"("pieces":[{"h":"p","q":"\u00e9","t":2,"r":false}],"x":"\ud83d\ude00"})",
       base},
      // Values the parser can't hold are skipped like any other: numbers
      // beyond a double, lone surrogate escapes (in values and keys).
      {R"({"z":1e999,"nom":"a","n":1,"o":"x","w":-1E+400,"pieces":[{"h":"p","t":2,"y":[1e999]}]})", base},
      {R"({"z":)" + std::string(400, '9') + R"(,"nom":"a","n":1,"o":"x","pieces":[{"h":"p","t":2}]})", base},
      {R"({"z":"\ud800","y":{"\udc00x":["\ud83d"]},"nom":"a","n":1,"o":"x","pieces":[{"h":"p","t":2}]})",
       base},
      // Escaped keys are matched once decoded.
      {R"({"\u006eom":"a","n":1,"o":"x","pieces":[{"\u0068":"p","t":2}]})", base},
      {R"({"nom":"a","n":1,"pieces":[{"h":"p","t":2}]})", {"a", 1, std::nullopt, {{"p", 2}}}},
      {R"({"nom":"a","n":1,"o":null,"pieces":[]})", {"a", 1, std::nullopt, {}}},
      {R"(["a",1,null,[]])", {"a", 1, std::nullopt, {}}},
      {R"({"nom":"","n":0,"o":"","pieces":[]})", {"", 0, "", {}}},
      {R"({"nom":"a","n":18446744073709551615,"pieces":[]})", {"a", 18446744073709551615u, std::nullopt, {}}},
      {R"({"nom":"q\"b\\t\t\u0001/\/é","n":1,"pieces":[]})",
       {"q\"b\\t\t\x01//\xC3\xA9", 1, std::nullopt, {}}},
      {R"({"nom":"\ud83d\ude00","n":1,"pieces":[]})", {"\xF0\x9F\x98\x80", 1, std::nullopt, {}}},
  };
  for (const Cas& c : cas) {
    const auto lu = lire(c.texte);
    ASSERT_TRUE(lu.has_value()) << c.texte;
    EXPECT_EQ(*lu, c.attendu) << c.texte;
  }
}

TEST(LectureJson, TextesRefuses) {
  const std::vector<std::string> cas = {
      "",
      " ",
      "\xEF\xBB\xBF{\"nom\":\"a\",\"n\":1,\"pieces\":[]}",
      std::string(R"({"nom":"a","n":1,"pieces":[]})") + '\0' + "x",
      R"({"nom":"a","n":1,"pieces":[]} x)",
      R"({"nom":"a","n":1,"pieces":[]}{})",
      R"({"nom":"a","n":1,"pieces":[]},)",
      R"({"nom":"a","n":1,"pieces":[],})",
      "{\"nom\":\"a\",\"n\":1,\"pieces\":[]}\f",
      "{\"nom\":\"a\",\"n\":1,\"pieces\":[]}\v",
      R"({"nom":"a","n":1,"pieces":[]} // commentaire)",
      // Missing fields, at the top and in an element.
      R"({"n":1,"pieces":[]})",
      R"({"nom":"a","pieces":[]})",
      R"({"nom":"a","n":1})",
      R"({"nom":"a","n":1,"pieces":[{"h":"p"}]})",
      // A known key twice, even with the same value; case matters.
      R"({"nom":"a","nom":"a","n":1,"pieces":[]})",
      R"({"nom":"a","n":1,"o":null,"o":null,"pieces":[]})",
      R"({"nom":"a","n":1,"pieces":[{"h":"p","t":2,"t":2}]})",
      R"({"Nom":"a","n":1,"pieces":[]})",
      // Text fields take strings only.
      R"({"nom":null,"n":1,"pieces":[]})",
      R"({"nom":1,"n":1,"pieces":[]})",
      R"({"nom":true,"n":1,"pieces":[]})",
      R"({"nom":["a"],"n":1,"pieces":[]})",
      R"({"nom":{},"n":1,"pieces":[]})",
      R"({"nom":"a","n":1,"o":1,"pieces":[]})",
      R"({"nom":"a","n":1,"o":[],"pieces":[]})",
      "{\"nom\":\"a\tb\",\"n\":1,\"pieces\":[]}",
      "{\"nom\":\"a\x01\",\"n\":1,\"pieces\":[]}",
      R"({"nom":"\x","n":1,"pieces":[]})",
      // Unsigned fields take plain integers only.
      R"({"nom":"a","n":1.0,"pieces":[]})",
      R"({"nom":"a","n":1e3,"pieces":[]})",
      R"({"nom":"a","n":1E3,"pieces":[]})",
      R"({"nom":"a","n":-1,"pieces":[]})",
      R"({"nom":"a","n":-0,"pieces":[]})",
      R"({"nom":"a","n":01,"pieces":[]})",
      R"({"nom":"a","n":00,"pieces":[]})",
      R"({"nom":"a","n":+1,"pieces":[]})",
      R"({"nom":"a","n":"1","pieces":[]})",
      R"({"nom":"a","n":null,"pieces":[]})",
      R"({"nom":"a","n":18446744073709551616,"pieces":[]})",
      R"({"nom":"a","n":99999999999999999999999,"pieces":[]})",
      R"({"nom":"a","n":0x10,"pieces":[]})",
      // Lists take arrays of records.
      R"({"nom":"a","n":1,"pieces":{}})",
      R"({"nom":"a","n":1,"pieces":null})",
      R"({"nom":"a","n":1,"pieces":[1]})",
      R"({"nom":"a","n":1,"pieces":["p"]})",
      R"({"nom":"a","n":1,"pieces":[[]]})",
      R"({"nom":"a","n":1,"pieces":[null]})",
      // The array form has exactly the field count.
      R"(["a",1,null])",
      R"(["a",1,null,[],1])",
      R"(["a",1,null,[["p"]]])",
      R"(["a",1,null,[["p",2,3]]])",
      R"([])",
      // Not a record at all.
      R"("a")",
      "1",
      "null",
      R"([["a",1,null,[]]])",
      // Broken JSON and bad UTF-8.
      R"({"nom":"a","n":1,"pieces":[]}})",
      R"({"nom":"a","n":1,"pieces":[])",
      R"({"nom":"a","n":1,"pieces":[],"z":[1,2})",
      "{\"nom\":\"\xC3\",\"n\":1,\"pieces\":[]}",
      "{\"nom\":\"\xC0\xAF\",\"n\":1,\"pieces\":[]}",
      "{\"nom\":\"\xED\xA0\x80\",\"n\":1,\"pieces\":[]}",
      "{\"nom\":\"a\",\"n\":1,\"pieces\":[],\"\xFF\":1}",
      R"({"nom":"\ud800","n":1,"pieces":[]})",
      R"({"nom":"a\udc00","n":1,"pieces":[]})",
      R"({"nom":"a","n":1,"o":"\ud800","pieces":[]})",
      R"(["\ud800",1,null,[]])",
      R"({"nom":"a","n":1e999,"pieces":[]})",
      R"(["a",1,null,[["p",1e999]]])",
      R"({"nom":"a","n":1,"pieces":[1e999]})",
      R"({"nom":"a","n":1,"pieces":[]})" + std::string(",1e999"),
      "1e999",
      R"({"nom":"a","n":)" + std::string(400, '9') + R"(,"pieces":[]})",
      R"({"nom":"a","n":1,"pieces":[],"z":1e999e1})",
      R"({"nom":"a","n":1,"pieces":[],"z":01e999})",
      R"({"nom":"a","n":1,"pieces":[],"z":"\ud800)",
      "{\"nom\":\"a\",\"n\":1,\"pieces\":[]}\xC2\xA0",
  };
  for (const std::string& texte : cas) EXPECT_FALSE(lire(texte).has_value()) << texte;
}

// Hostile nesting in a skipped value, or where a record is expected, is
// refused or skipped without exhausting the stack.
TEST(LectureJson, ImbricationProfonde) {
  const std::size_t n = 1'000'000;
  const std::string ouvert = std::string(n, '[') + std::string(n, ']');
  EXPECT_TRUE(lire(R"({"nom":"a","n":1,"pieces":[],"z":)" + ouvert + "}").has_value());
  EXPECT_FALSE(lire(R"({"nom":"a","n":1,"pieces":[],"z":)" + std::string(n, '[') + "}").has_value());
  EXPECT_FALSE(lire(ouvert).has_value());
  std::string objets;
  for (std::size_t i = 0; i < n / 4; ++i) objets += "{\"a\":";
  objets += "1" + std::string(n / 4, '}');
  EXPECT_TRUE(lire(R"({"nom":"a","n":1,"pieces":[],"z":)" + objets + "}").has_value());
}

// The reader is a plain function of its text: one description reads many
// texts, and a refused text leaves nothing behind for the next one.
TEST(LectureJson, DescriptionReutilisable) {
  EXPECT_FALSE(lire(R"({"nom":"a","n":1,"pieces":[{"h":"p","t":2},{"h":"q"}]})").has_value());
  const auto lu = lire(R"({"nom":"b","n":3,"pieces":[{"h":"r","t":4}]})");
  ASSERT_TRUE(lu.has_value());
  EXPECT_EQ(*lu, (Enregistrement{"b", 3, std::nullopt, {{"r", 4}}}));
}

}  // namespace
}  // namespace lanceur
