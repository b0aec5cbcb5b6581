/*
 * These tests publish small game folders into a temporary server tree and read the result back
 * from disk. publier cuts files into pieces stored under their digest, then describes them in a
 * manifest that version.json names. Because the tree is shared, publishing again reuses the pieces
 * already there, and several tests run it twice to count them. The last test covers the news,
 * status and launcher files of the same tree.
 */
#include "publication/publication.h"

#include <gtest/gtest.h>

#include <map>

#include "main/services/empreinte.h"
#include "octets_test.h"
#include "publication/decoupage.h"
#include "publication/fichiers_serveur.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using test::ecrire_fichier;
using test::lire_fichier;

// Small sizes, so that a file of 1.5 MB already gives dozens of pieces.
const TaillesMorceaux PETITS{4 * 1024, 16 * 1024, 64 * 1024};

// Leaves the executable unset, so publier has to find it among the .exe files unless a test names
// one.
OptionsPublication options(std::string version) {
  OptionsPublication o;
  o.version = std::move(version);
  o.date = "2026-12-21";
  o.tailles = PETITS;
  return o;
}

// Checks every piece of the tree against the manifest and rebuilds each file
// from its pieces.
void verifier_arbre(const fs::path& arbre, const fs::path& source, const Manifeste& manifeste) {
  for (const Fichier& f : manifeste.fichiers) {
    std::string reconstruit;
    for (const Morceau& m : f.morceaux) {
      const std::string compresse = lire_fichier(arbre / chemin_morceau(m.h));
      // z is the size on disk and t the size once decompressed.
      EXPECT_EQ(compresse.size(), m.z) << f.chemin;
      auto contenu = test::decompresser(compresse, m.t);
      // A fatal assertion leaves this helper alone; the calling test goes on.
      ASSERT_TRUE(contenu) << f.chemin;
      EXPECT_EQ(calculer_empreinte(*contenu), m.h);
      reconstruit += *contenu;
    }
    const std::string original = lire_fichier(source / f.chemin);
    EXPECT_EQ(reconstruit, original) << f.chemin;
    EXPECT_EQ(f.taille, original.size());
    EXPECT_EQ(f.sha256, calculer_empreinte(original));
  }
}

// Gives each test its own game folder and tree. The trailing underscore keeps this suite apart
// from the plain Publication tests, since googletest refuses TEST and TEST_F under one suite name.
class Publication_ : public ::testing::Test {
 protected:
  test::DossierTemporaire jeu_{"jeu"};
  test::DossierTemporaire arbre_{"arbre"};
  // Kept in memory so that tests can edit it and compare cuts without reading the file back.
  std::string gros_ = test::octets_aleatoires(1'500'000, 7);

  void SetUp() override {
    ecrire_fichier(jeu_ / "Cloudmere.exe", test::octets_aleatoires(50'000, 8));
    ecrire_fichier(jeu_ / "donnees/gros.pak", gros_);
    ecrire_fichier(jeu_ / "donnees/vide.txt", "");
    ecrire_fichier(jeu_ / "Données/é t\"é.txt", "accents");
    ecrire_fichier(jeu_ / "a.txt", "premier");
  }
};

TEST_F(Publication_, ArbreComplet) {
  auto publication = publier(jeu_.chemin(), arbre_.chemin(), options("1.0"));
  ASSERT_TRUE(publication) << publication.error();
  const Manifeste& m = publication->manifeste;
  EXPECT_EQ(m.jeu, "Cloudmere");
  EXPECT_EQ(m.version, "1.0");
  EXPECT_EQ(m.date, "2026-12-21");
  EXPECT_EQ(m.executable, "Cloudmere.exe");  // the only .exe
  std::vector<std::string> chemins;
  for (const auto& f : m.fichiers) chemins.push_back(f.chemin);
  // Paths are in byte order, capitals first. The indexes used below depend on it: 3 is gros.pak
  // and 4 is the empty file.
  EXPECT_EQ(chemins, (std::vector<std::string>{"Cloudmere.exe", "Données/é t\"é.txt", "a.txt",
                                               "donnees/gros.pak", "donnees/vide.txt"}));
  // 1,500,000 bytes at no more than 65536 each make at least 23 pieces.
  EXPECT_GT(m.fichiers[3].morceaux.size(), 10u);
  EXPECT_TRUE(m.fichiers[4].morceaux.empty());
  verifier_arbre(arbre_.chemin(), jeu_.chemin(), m);

  // The file buffer refills must not move the cuts of the whole file.
  std::vector<std::size_t> longueurs;
  for (const auto& morceau : m.fichiers[3].morceaux) longueurs.push_back(morceau.t);
  EXPECT_EQ(longueurs, decouper(std::as_bytes(std::span(gros_.data(), gros_.size())), PETITS));

  EXPECT_EQ(lire_fichier(arbre_ / "version.json"), R"({"version":"1.0","manifeste":"manifeste-1.0.json"})");
  EXPECT_EQ(publication->version, (VersionServeur{"1.0", "manifeste-1.0.json"}));
  EXPECT_EQ(publication->morceaux_repris, 0u);
}

TEST(Publication, FormeEcriteDuManifeste) {
  test::DossierTemporaire jeu, arbre;
  ecrire_fichier(jeu / "bin/jeu", "abc");
  ecrire_fichier(jeu / "vide", "");
  // The tab and quotes test the escaping in both JSON files. As the default manifest name is built
  // from the version, a separate one is given below.
  auto o = options("2\t\"b\"");
  o.jeu = "Nuvolane";
  // No file here ends in .exe, so the executable must be named.
  o.executable = "bin/jeu";
  o.nom_manifeste = "m/2.json";
  o.niveau = 19;
  auto publication = publier(jeu.chemin(), arbre.chemin(), o);
  ASSERT_TRUE(publication) << publication.error();
  const std::string h = calculer_empreinte("abc");
  // Read from disk because the compressed size depends on the zstd library; the expected text is
  // otherwise fixed to the byte, member order included.
  const std::string z = std::to_string(fs::file_size(arbre / chemin_morceau(h)));
  EXPECT_EQ(
      lire_fichier(arbre / "m/2.json"),
      R"({"jeu":"Nuvolane","version":"2\t\"b\"","date":"2026-12-21","executable":"bin/jeu","fichiers":[)"
      R"({"chemin":"bin/jeu","taille":3,"sha256":")" +
          h + R"(","morceaux":[{"h":")" + h + R"(","t":3,"z":)" + z +
          R"(}]},{"chemin":"vide","taille":0,"sha256":")" + calculer_empreinte("") + R"(","morceaux":[]}]})");
  EXPECT_EQ(lire_fichier(arbre / "version.json"), R"({"version":"2\t\"b\"","manifeste":"m/2.json"})");
}

TEST_F(Publication_, UneInsertionReprendLesAutresMorceaux) {
  auto v1 = publier(jeu_.chemin(), arbre_.chemin(), options("1.0"));
  ASSERT_TRUE(v1) << v1.error();
  std::string modifie = gros_;
  // The insertion shifts the bytes after it. Cuts that follow the content fall back into step, so
  // the later pieces keep their digests.
  modifie.insert(700'000, "nouvelle ligne au milieu du fichier");
  ecrire_fichier(jeu_ / "donnees/gros.pak", modifie);
  auto v2 = publier(jeu_.chemin(), arbre_.chemin(), options("1.1"));
  ASSERT_TRUE(v2) << v2.error();
  verifier_arbre(arbre_.chemin(), jeu_.chemin(), v2->manifeste);

  const auto& anciens = v1->manifeste.fichiers[3].morceaux;
  const auto& nouveaux = v2->manifeste.fichiers[3].morceaux;
  std::size_t communs = 0;
  for (const auto& n : nouveaux)
    for (const auto& a : anciens) communs += (a.h == n.h);
  EXPECT_GE(communs + 3, anciens.size());
  // Pieces already in the tree are not written again, so only those around the insertion may
  // count.
  EXPECT_LE(v2->morceaux_ecrits, 3u);
  // The other files are the same pieces.
  for (std::size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(v1->manifeste.fichiers[i], v2->manifeste.fichiers[i]);
  // Both versions stay published in the shared tree; version.json names the new one.
  EXPECT_TRUE(fs::exists(arbre_ / "manifeste-1.0.json"));
  EXPECT_EQ(lire_fichier(arbre_ / "version.json"), R"({"version":"1.1","manifeste":"manifeste-1.1.json"})");
}

TEST_F(Publication_, UnMorceauPresentNestPasReecrit) {
  auto v1 = publier(jeu_.chemin(), arbre_.chemin(), options("1.0"));
  ASSERT_TRUE(v1) << v1.error();
  // A piece compressed otherwise (another level, another publisher) is kept,
  // and the manifest gives its size on disk.
  const Morceau& premier = v1->manifeste.fichiers[0].morceaux[0];
  const fs::path fichier = arbre_ / chemin_morceau(premier.h);
  // The length is given explicitly because a string built from the literal alone would stop at its
  // first zero byte.
  const std::string autre = lire_fichier(fichier) + std::string("\0\0\0\0", 4);  // not a frame any more
  ecrire_fichier(fichier, autre);
  auto v2 = publier(jeu_.chemin(), arbre_.chemin(), options("1.0"));
  ASSERT_TRUE(v2) << v2.error();
  EXPECT_EQ(v2->morceaux_ecrits, 0u);
  // The manifest must match what a client will download, hence the altered file's size and not
  // that of a fresh compression.
  EXPECT_EQ(v2->manifeste.fichiers[0].morceaux[0].z, autre.size());
  EXPECT_EQ(lire_fichier(fichier), autre);
}

TEST_F(Publication_, ErreursDePublication) {
  // A second .exe makes the automatic choice ambiguous, which the .exe row relies on. Rows about
  // later checks name a.txt to get past it.
  ecrire_fichier(jeu_ / "outils/Editeur.exe", "x");
  struct Cas {
    const char* nom;  // and a word of the error
    std::function<void(OptionsPublication&)> regler;
    fs::path source;
    fs::path destination;
  };
  const fs::path absent = arbre_ / "absent";
  // The version, piece sizes and level rows leave the executable ambiguous, so those options must
  // be refused before it is chosen. In the sizes row the average, 50, is below the minimum, 100.
  // The version 1..2 fails through the manifest name made from it.
  const std::vector<Cas> cas = {
      {"version", [](auto& o) { o.version.clear(); }, jeu_.chemin(), arbre_.chemin()},
      {".exe", [](auto&) {}, jeu_.chemin(), arbre_.chemin()},
      {"Absent.exe", [](auto& o) { o.executable = "Absent.exe"; }, jeu_.chemin(), arbre_.chemin()},
      {"inside", [](auto& o) { o.executable = "a.txt"; }, jeu_.chemin(), jeu_ / "serveur"},
      {"piece sizes",
       [](auto& o) {
         o.tailles = {100, 50, 200};
       },
       jeu_.chemin(), arbre_.chemin()},
      {"level", [](auto& o) { o.niveau = 1000; }, jeu_.chemin(), arbre_.chemin()},
      {"manifeste-1..2.json",
       [](auto& o) {
         o.version = "1..2";
         o.executable = "a.txt";
       },
       jeu_.chemin(), arbre_.chemin()},
      {"isn't a folder", [](auto& o) { o.executable = "a.txt"; }, absent, arbre_.chemin()},
  };
  for (const auto& c : cas) {
    auto o = options("1.0");
    c.regler(o);
    auto publication = publier(c.source, c.destination, o);
    ASSERT_FALSE(publication) << c.nom;
    EXPECT_NE(publication.error().find(c.nom), std::string::npos) << publication.error();
    // version.json announces a release, so a refused publication must not leave one in this tree.
    EXPECT_FALSE(fs::exists(arbre_ / "version.json")) << c.nom;
  }
}

TEST(FichiersServeur, NouvellesStatutEtLanceur) {
  test::DossierTemporaire arbre, source;
  ASSERT_TRUE(ecrire_nouvelles(arbre.chemin(), "[1,2]"));
  EXPECT_EQ(lire_fichier(arbre / "nouvelles.json"), "[1,2]");

  ASSERT_TRUE(ecrire_statut_multijoueur(arbre.chemin(), {1734567890, 3, 64, "1.2 \"b\""}));
  EXPECT_EQ(lire_fichier(arbre / "serveur.json"),
            R"({"maj":1734567890,"joueurs":3,"joueurs_max":64,"version":"1.2 \"b\""})");
  // Unset values are left out of the object instead of being written as null.
  EXPECT_EQ(texte_statut_multijoueur({std::nullopt, 2, std::nullopt, std::nullopt}), R"({"joueurs":2})");
  EXPECT_EQ(texte_statut_multijoueur({}), "{}");

  ecrire_fichier(source / "Installer-0.5.0.exe", "MZ programme");
  // The installer keeps its own file name in the tree, and its size and digest are computed from
  // the content: MZ programme is 12 bytes.
  auto lanceur = publier_lanceur(arbre.chemin(), source / "Installer-0.5.0.exe", "0.5.0");
  ASSERT_TRUE(lanceur) << lanceur.error();
  EXPECT_EQ(lire_fichier(arbre / "lanceur/Installer-0.5.0.exe"), "MZ programme");
  EXPECT_EQ(lire_fichier(arbre / "lanceur/version.json"),
            R"({"version":"0.5.0","fichier":"Installer-0.5.0.exe","sha256":")" +
                calculer_empreinte("MZ programme") + R"(","taille":12})");
  EXPECT_FALSE(publier_lanceur(arbre.chemin(), source / "absent.exe", "0.5.0"));
}

}  // namespace
}  // namespace lanceur
