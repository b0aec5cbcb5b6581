// The hand-written JSON of the fixed records: string escapes, and objects
// whose members keep the order they were given in.
#include "main/services/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace lanceur {
namespace {

TEST(ChaineJson, EchappeGuillemetsBarresEtCaracteresDeControle) {
  struct Cas {
    std::string valeur;
    std::string attendu;
  };
  const Cas cas[] = {
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f é/", "\"\x7f é/\""},
  };
  for (const Cas& c : cas) {
    // Appended after what the text already holds.
    std::string sortie = "x";
    ecrire_chaine_json(sortie, c.valeur);
    EXPECT_EQ(sortie.substr(0, 1), "x");
    EXPECT_EQ(sortie.substr(1), c.attendu);
  }
}

TEST(ObjetJson, MembresDansLOrdreDonneEtValeursDeChaqueSorte) {
  EXPECT_EQ(ObjetJson().fermer(), "{}");
  ObjetJson objet;
  objet.texte("t", "a\"b")
      .texte_ou_nul("n", std::nullopt)
      .texte_ou_nul("s", std::string("x"))
      .booleen("vrai", true)
      .booleen("faux", false)
      .nombre("max", std::numeric_limits<std::uint64_t>::max())
      .nombre("neg", std::int64_t{-12})
      .nombre_ou_nul("rien", std::optional<std::uint64_t>())
      .nombre_ou_nul("zero", std::optional<std::int64_t>(0))
      .json("liste", "[1,{}]")
      .texte("t", "deux fois");
  EXPECT_EQ(objet.fermer(),
            R"({"t":"a\"b","n":null,"s":"x","vrai":true,"faux":false,"max":18446744073709551615,"neg":-12,)"
            R"("rien":null,"zero":0,"liste":[1,{}],"t":"deux fois"})");
  // Closed, it starts again empty.
  EXPECT_EQ(objet.booleen("b", true).fermer(), R"({"b":true})");
}

}  // namespace
}  // namespace lanceur
