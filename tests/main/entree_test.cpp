/*
 * Checks how arguments_essai finds the --essai switch in a command line and returns what comes
 * after it, with a table of lines that match and near misses that don't.
 */
#include "main/entree.h"

#include <gtest/gtest.h>

namespace lanceur {
namespace {

using Arguments = std::vector<std::string>;

TEST(ArgumentsEssai, TheFirstExactSwitchAnywhereTakesWhatFollows) {
  struct Cas {
    Arguments ligne;
    // nullopt means that the switch is absent, while an empty list means that it is present with
    // nothing after it.
    std::optional<Arguments> attendu;
  };
  const Cas cas[] = {
      {{"lanceur"}, std::nullopt},
      {{"lanceur", "--essai"}, Arguments{}},
      {{"lanceur", "--essai", "d", "etat"}, Arguments{"d", "etat"}},
      {{"lanceur", "x", "y", "--essai", "d", "etat"}, Arguments{"d", "etat"}},
      {{"lanceur", "--essai", "d", "--essai"}, Arguments{"d", "--essai"}},
      {{"--essai", "d", "etat"}, Arguments{"d", "etat"}},  // the program path is scanned too
      {{"lanceur", "--Essai", "d", "etat"}, std::nullopt},
      {{"lanceur", "--ESSAI"}, std::nullopt},
      {{"lanceur", "-essai", "d"}, std::nullopt},
      {{"lanceur", "--essai=d", "etat"}, std::nullopt},
      {{"lanceur", "--essai ", "d"}, std::nullopt},
      {{"lanceur", " --essai", "d"}, std::nullopt},
  };
  for (const Cas& c : cas) {
    std::string ligne;
    // Brackets make stray spaces visible in a failure message, as in [lanceur][--essai ][d].
    for (const auto& a : c.ligne) ligne += "[" + a + "]";
    EXPECT_EQ(arguments_essai(c.ligne), c.attendu) << ligne;
  }
}

}  // namespace
}  // namespace lanceur
