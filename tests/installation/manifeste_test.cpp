/*
 * Checks the manifest's JSON form in both directions: the exact text the writer produces, and what
 * the readers accept or refuse. A sample manifest serves as the reference, either compared with
 * hand-written text or serialised and then altered at one point. The local-copy tests go through a
 * real file, because that reader takes a path and must also cope with a missing file or a folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/ecriture_manifeste.h"
#include "installation/lecture_manifeste.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

// 64 characters is the length of a SHA-256 in hexadecimal.
const std::string H1(64, 'a');
const std::string H2(64, 'b');

// Covers the edges in one record: piece sizes that add up to the file's (10 + 20 = 30), a
// compressed size at the largest 64-bit value, and an empty file without pieces.
Manifeste exemple() {
  return Manifeste{
      "cloudmere",
      "1.2.3",
      "2026-12-01",
      "Cloudmere/Binaries/Cloudmere.exe",
      {{"a/b.pak", 30, H1, {{H1, 10, 4}, {H2, 20, 18446744073709551615u}}}, {"vide.txt", 0, H2, {}}}};
}

// The writer's bytes are fixed here: key order, no spaces, and numbers in full.
// 18446744073709551615 would lose digits if it passed through a double.
TEST(SerialiserManifeste, FormeEcriteOctetPourOctet) {
  const std::string attendu =
      R"({"jeu":"cloudmere","version":"1.2.3","date":"2026-12-01","executable":"Cloudmere/Binaries/Cloudmere.exe",)"
      R"("fichiers":[{"chemin":"a/b.pak","taille":30,"sha256":")" +
      H1 + R"(","morceaux":[{"h":")" + H1 + R"(","t":10,"z":4},{"h":")" + H2 +
      R"(","t":20,"z":18446744073709551615}]},{"chemin":"vide.txt","taille":0,"sha256":")" + H2 +
      R"(","morceaux":[]}]})";
  EXPECT_EQ(serialiser_manifeste(exemple()), attendu);
  EXPECT_EQ(serialiser_manifeste(Manifeste{}),
            R"({"jeu":"","version":"","date":"","executable":"","fichiers":[]})");
}

TEST(SerialiserManifeste, TextesDifficilesAllerRetour) {
  Manifeste m = exemple();
  m.jeu = "guillemet \" barre \\ tab \t ligne \n retour \r \b \f \x01 \x1f / é 漢 😀";
  m.fichiers[0].chemin = "Données/été.pak";
  const std::string texte = serialiser_manifeste(m);
  EXPECT_NE(texte.find(R"(guillemet \" barre \\ tab \t ligne \n retour \r \b \f \u0001 \u001f / é 漢 😀)"),
            std::string::npos);
  EXPECT_NE(texte.find("Données/été.pak"), std::string::npos);
  const auto relu = manifeste_depuis_json(texte);
  ASSERT_TRUE(relu.has_value());
  EXPECT_EQ(*relu, m);
}

TEST(LectureManifeste, FormesAccepteesRecrites) {
  // Array form at every level, keys in another order, extra keys: all read
  // as the same record and written back as objects without the extra keys.
  const std::string tableaux = R"(["cloudmere","1.2.3","2026-12-01","Cloudmere/Binaries/Cloudmere.exe",[)"
                               R"(["a/b.pak",30,")" +
                               H1 + R"(",[[")" + H1 + R"(",10,4],{"z":18446744073709551615,"t":20,"h":")" +
                               H2 + R"("}]],{"morceaux":[],"inconnu":{"x":[1,2]},"sha256":")" + H2 +
                               R"(","taille":0,"chemin":"vide.txt"}]])";
  const auto lu = manifeste_depuis_json(tableaux);
  ASSERT_TRUE(lu.has_value());
  EXPECT_EQ(*lu, exemple());
  EXPECT_EQ(serialiser_manifeste(*lu), serialiser_manifeste(exemple()));
}

TEST(LectureManifeste, VersionServeur) {
  EXPECT_EQ(version_serveur_depuis_json(R"({"version":"2","manifeste":"m.json","x":1})"),
            (VersionServeur{"2", "m.json"}));
  EXPECT_EQ(version_serveur_depuis_json(R"(["2",""])"), (VersionServeur{"2", ""}));
  // In turn: a missing key, an array too short, one too long, a number where text is expected, and
  // a repeated key. An unknown key is accepted above, but a known one given twice is not.
  for (const char* refuse :
       {R"({"version":"2"})", R"(["2"])", R"(["2","m","x"])", R"({"version":2,"manifeste":"m"})",
        R"({"version":"2","manifeste":"m","version":"2"})"}) {
    EXPECT_FALSE(version_serveur_depuis_json(refuse).has_value()) << refuse;
  }
}

TEST(LectureManifeste, CopieLocale) {
  test::DossierTemporaire dossier;
  const auto chemin = dossier / "lanceur-version.json";
  EXPECT_FALSE(lire_manifeste_local(chemin).has_value());
  test::ecrire_fichier(chemin, serialiser_manifeste(exemple()));
  EXPECT_EQ(lire_manifeste_local(chemin), exemple());

  // Upper-case piece hashes and duplicate paths are not this reader's business.
  Manifeste majuscules = exemple();
  majuscules.fichiers[0].morceaux[0].h = std::string(64, 'A');
  majuscules.fichiers.push_back(majuscules.fichiers[0]);
  test::ecrire_fichier(chemin, serialiser_manifeste(majuscules));
  EXPECT_EQ(lire_manifeste_local(chemin), majuscules);

  const std::string bon = serialiser_manifeste(exemple());
  // Changes the first occurrence only. If `de` isn't in the text, `replace` throws, so a case
  // can't silently test the unaltered manifest.
  const auto remplacer = [&](std::string_view de, std::string_view par) {
    std::string t = bon;
    t.replace(t.find(de), de.size(), par);
    return t;
  };
  // Each text departs from the valid one at a single point: empty, a byte order mark, trailing
  // data, a repeated key, numbers that aren't plain integers, a value one past the 64-bit maximum,
  // a missing key, a trailing comma, invalid UTF-8, and a missing final brace.
  const std::vector<std::string> refuses = {
      "",
      "\xEF\xBB\xBF" + bon,
      bon + "x",
      remplacer(R"("version":"1.2.3",)", R"("version":"1.2.3","version":"1.2.3",)"),
      remplacer(R"("taille":30)", R"("taille":12.0)"),
      remplacer(R"("taille":30)", R"("taille":1e2)"),
      remplacer(R"("taille":30)", R"("taille":"12")"),
      remplacer(R"("z":18446744073709551615)", R"("z":18446744073709551616)"),
      remplacer(R"("date":"2026-12-01",)", ""),
      remplacer(R"("morceaux":[]})", R"("morceaux":[],})"),
      remplacer("cloudmere", "cloud\xFFmere"),
      bon.substr(0, bon.size() - 1),
  };
  for (const std::string& texte : refuses) {
    test::ecrire_fichier(chemin, texte);
    EXPECT_FALSE(lire_manifeste_local(chemin).has_value()) << texte;
    // Reading must leave a refused file exactly as it was.
    EXPECT_EQ(test::lire_fichier(chemin), texte);
  }
  // A folder where the file should be reads as no copy.
  EXPECT_FALSE(lire_manifeste_local(dossier.chemin()).has_value());
}

TEST(CheminJsonNouveau, ExtensionRemplacee) {
  EXPECT_EQ(chemin_json_nouveau("/jeu/lanceur-version.json"),
            std::filesystem::path("/jeu/lanceur-version.json.nouveau"));
  // The dot in the folder's name must not be taken for the start of the extension.
  EXPECT_EQ(chemin_json_nouveau("a.b/c.json"), std::filesystem::path("a.b/c.json.nouveau"));
}

}  // namespace
}  // namespace lanceur
