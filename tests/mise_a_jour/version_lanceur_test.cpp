/*
 * These tests cover the path of a launcher update record: reading it from JSON, validating it
 * against the running version, and writing the update found. Validation rests on
 * version_plus_recente, which compares the number lists that decouper_version produces, so the
 * first test settles those rules on their own. The other two check which records are refused and
 * what a valid one becomes.
 */
#include "mise_a_jour/version_lanceur.h"

#include <gtest/gtest.h>

namespace lanceur {
namespace {

using Nombres = std::vector<std::uint64_t>;

TEST(VersionLanceur, ComparaisonDesVersions) {
  struct Cas {
    const char* a;
    const char* b;
    // Expected split of a alone; b is seen only through the comparison.
    Nombres na;
    bool plus_recente;
  };
  // Missing parts count as zero, so 1.2 and 1.2.0 are equal both ways. Leading v letters and outer
  // spaces go, including Unicode ones, and the text stops at the first - or +, so 1-2.3 is just 1.
  // A part that isn't wholly a number that fits in 64 bits becomes 0: V1.0 gives 0, 0 and
  // 18446744073709551616 gives 0.
  const Cas cas[] = {
      {"1.2", "1.2.0", {1, 2}, false},
      {"1.2.0", "1.2", {1, 2, 0}, false},
      {"v0.5.0-beta", "0.4.0", {0, 5, 0}, true},
      {"0.4.0+x", "0.4.0", {0, 4, 0}, false},
      {"0.4.1-rc1", "0.4.0", {0, 4, 1}, true},
      {"0.4.10", "0.4.9", {0, 4, 10}, true},
      {"0.4.0.1", "0.4.0", {0, 4, 0, 1}, true},
      {" 0.5 ", "0.4.0", {0, 5}, true},
      {"\xe3\x80\x80"
       "0.5\xc2\xa0",
       "0.4.0",
       {0, 5},
       true},
      {"0.4.0a", "0.4.0", {0, 4, 0}, false},
      {"1..2", "1.0.1", {1, 0, 2}, true},
      {"V1.0", "0.4.0", {0, 0}, false},
      {"", "0.4.0", {0}, false},
      {"18446744073709551616.0", "0.4.0", {0, 0}, false},
      {"18446744073709551615", "0.4.0", {18446744073709551615u}, true},
      {"1-2.3", "0.9", {1}, true},
      {"vv2.", "1", {2, 0}, true},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(decouper_version(c.a), c.na) << c.a;
    EXPECT_EQ(version_plus_recente(c.a, c.b), c.plus_recente) << c.a << " vs " << c.b;
  }
}

TEST(VersionLanceur, ValidationDuRecordPublie) {
  const std::string sha(64, 'a');
  // The upper case extension is accepted and kept, while the upper case digest comes back in lower
  // case. The version inside the file name is not compared with the record's.
  const VersionLanceur base{"0.4.1", "Nouveau-Lanceur_0.5.0.EXE", std::string(64, 'A'), 1000};
  const auto maj = valider_version_lanceur(base, "0.4.0");
  ASSERT_TRUE(maj.has_value());
  EXPECT_EQ(*maj, (MiseAJourLanceur{"0.4.1", 1000, "0.4.0", "Nouveau-Lanceur_0.5.0.EXE", sha}));
  EXPECT_EQ(ecrire_mise_a_jour_lanceur(*maj), R"({"version":"0.4.1","taille":1000,"actuelle":"0.4.0"})");

  struct Cas {
    std::string fichier;
    std::string sha256;
    std::uint64_t taille;
    bool accepte;
  };
  // The file name may hold 100 characters with its extension: 96 plus 4 passes, 97 plus 4 doesn't.
  // Two dots in a row are refused even without a slash, and the size must lie between 1 and
  // TAILLE_MAX_LANCEUR inclusive.
  const Cas cas[] = {
      {".exe", sha, 1, true},
      {std::string(96, 'x') + ".exe", sha, 1, true},
      {std::string(97, 'x') + ".exe", sha, 1, false},
      {"", sha, 1, false},
      {"a..exe", sha, 1, false},
      {"../x.exe", sha, 1, false},
      {"dir/x.exe", sha, 1, false},
      {"x.exe.txt", sha, 1, false},
      {"x.ex", sha, 1, false},
      {"a b.exe", sha, 1, false},
      {"\xc3\xa9t\xc3\xa9.exe", sha, 1, false},
      {"x.exe", std::string(63, 'a'), 1, false},
      {"x.exe", std::string(65, 'a'), 1, false},
      {"x.exe", std::string(63, 'a') + "g", 1, false},
      {"x.exe", sha, 0, false},
      {"x.exe", sha, TAILLE_MAX_LANCEUR, true},
      {"x.exe", sha, TAILLE_MAX_LANCEUR + 1, false},
  };
  for (const Cas& c : cas) {
    // 0.5.0 is newer than 0.4.0, so the outcome depends on the fields of the row and not on the
    // version.
    const VersionLanceur v{"0.5.0", c.fichier, c.sha256, c.taille};
    EXPECT_EQ(valider_version_lanceur(v, "0.4.0").has_value(), c.accepte) << c.fichier << " " << c.taille;
  }
  // The suffix is dropped before comparing, so 0.4.0-rc2 and 0.4.0+build equal the current version
  // and offer no update.
  for (const char* version : {"0.4.0", "0.4.0-rc2", "0.4.0+build", "0.3.9"}) {
    EXPECT_FALSE(valider_version_lanceur({version, "x.exe", sha, 1}, "0.4.0").has_value()) << version;
  }
}

TEST(VersionLanceur, LectureStricteDuRecord) {
  const std::string sha(64, 'b');
  // Members may come in any order and an unknown one, here note, is skipped whatever its shape.
  const auto lu = version_lanceur_depuis_json(R"({"note":{"x":[1]},"taille":12,"sha256":")" + sha +
                                              R"(","fichier":"L.exe","version":"0.5"})");
  ASSERT_TRUE(lu.has_value());
  EXPECT_EQ(*lu, (VersionLanceur{"0.5", "L.exe", sha, 12}));
  // An array is read by position: version, file, digest, size.
  EXPECT_TRUE(version_lanceur_depuis_json(R"(["0.5","L.exe",")" + sha + R"(",12])").has_value());
  for (const char* taille : {"-1", "1.5", "\"12\"", "null", "5e2"}) {
    EXPECT_FALSE(
        version_lanceur_depuis_json(
            std::string(R"({"version":"0.5","fichier":"L.exe","sha256":"x","taille":)") + taille + "}")
            .has_value())
        << taille;
  }
  // A repeated member is refused rather than letting one of the two values win.
  EXPECT_FALSE(version_lanceur_depuis_json(
                   R"({"version":"0.5","version":"0.6","fichier":"L.exe","sha256":"x","taille":1})")
                   .has_value());
  EXPECT_FALSE(version_lanceur_depuis_json(R"({"version":"0.5","fichier":"L.exe","taille":1})").has_value());
}

}  // namespace
}  // namespace lanceur
