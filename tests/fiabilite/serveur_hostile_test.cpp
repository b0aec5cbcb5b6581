// The install against a hostile server: bodies cut at every stage, hostile
// nesting and size, a manifest of tens of thousands of files, and every form
// of unsafe path in `chemin` and `executable`. Each ends with its message or
// a complete install, without a crash, and nothing is ever written outside
// the game folder.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "dossiers/contexte.h"
#include "installation/ecriture_manifeste.h"
#include "installation/installation.h"
#include "jeu_publie.h"
#include "publication/publication.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using Contenus = std::map<std::string, std::string>;

// The same names are published as the source tree and later looked up under the game folder, where
// a refused install must have left none of them.
const Contenus JEU{{"Jeu.exe", test::octets(3000, 5)},
                   {"donnees/a.pak", test::octets(2000, 6)},
                   {"donnees/b.pak", test::octets(1500, 7)}};

// Publishes a small valid game, then lets each test spoil one answer of the server. The pieces fit
// together by position: the game folder sits alone in `parent`, which sits in `tmp`, so a path
// that climbs one or two levels lands at a place verifier_rien_dehors looks at.
class ServeurHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    serveur = &test::serveur_propre();
    publication = test::publier_jeu(tmp / "source", JEU, "1.0.0");
    std::random_device alea;
    // SetUp only picks this name and creates nothing there, so its existence after an install
    // proves that an absolute path was followed. The random number keeps runs that share the
    // system's temporary folder apart.
    dehors = fs::temp_directory_path() / fmt::format("lanceur-dehors-{}", alea());
    parent = tmp / "parent";
    fs::create_directories(parent);
    contexte = construire_contexte(tmp / "donnees", parent / "Cloudmere", false);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps teardown from throwing; a folder that was never created is not
    // an error for remove_all.
    fs::remove_all(dehors, ec);
  }

  // Runs one complete install and hands its result back unjudged, since some tests expect a
  // refusal and others a success. The last argument returns at once, so a wait requested through
  // it takes no time, and the 60 second bound catches an install that hangs on a hostile answer
  // without ever ending the test early.
  Resultat<std::string> installer() {
    SuiviProgression suivi([](Progression) {});
    const auto debut = std::chrono::steady_clock::now();
    auto r = installer_jeu(contexte, suivi, false, [](std::chrono::seconds) {});
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(60));
    return r;
  }

  // The manifest served in place of the published one.
  void servir_manifeste(const Manifeste& m) {
    // Only the body behind the published manifest's path changes. version.json stays genuine and
    // still leads the install to this path.
    serveur->regler_panne(publication.version.manifeste, test::panne_reponse(200, serialiser_manifeste(m)));
  }

  // Nothing beside the game folder, nothing at the outside names.
  void verifier_rien_dehors(const std::string& cas) {
    // An empty `parent` passes too, because a refusal may come before the game folder is created.
    for (const auto& e : fs::directory_iterator(parent))
      EXPECT_EQ(e.path().filename(), "Cloudmere") << cas << ": " << e.path();
    EXPECT_FALSE(fs::exists(dehors)) << cas;
    // From parent/Cloudmere, "../../x" would land here and "../x" on the path checked next.
    EXPECT_FALSE(fs::exists(tmp / "x")) << cas;
    EXPECT_FALSE(fs::exists(parent / "x")) << cas;
  }

  test::DossierTemporaire tmp{"lanceur-serveur-hostile"};
  ServeurJeuTest* serveur = nullptr;
  Publication publication;
  fs::path dehors, parent;
  ContexteDossiers contexte;
};

TEST_F(ServeurHostile, BodiesCutAtEveryStage) {
  // The third stage is a piece of the game, which is requested only once version.json and the
  // manifest have been read whole.
  const std::string morceau = test::chemin_requete(publication.manifeste.fichiers[0].morceaux[0]);
  const std::pair<std::string, std::string> cas[] = {
      {"version.json", "unreadable answer from the server (error decoding response body)"},
      {publication.version.manifeste, "unreadable answer from the server (error decoding response body)"},
      {morceau, "error decoding response body"},
  };
  for (const auto& [chemin, attendu] : cas) {
    for (const bool fragmente : {false, true}) {
      SCOPED_TRACE(chemin + (fragmente ? " chunked" : ""));
      serveur->retirer_pannes();
      Panne p;
      // The body breaks off after 7 bytes, with the head already sent, so the failure belongs to
      // reading the body and not to the status.
      p.couper_apres = 7;
      p.fragmente = fragmente;
      serveur->regler_panne(chemin, p);
      const auto r = installer();
      ASSERT_FALSE(r.has_value());
      // Searching for a fragment leaves room for text around it, as the piece case expects only
      // the inner part of the message.
      EXPECT_NE(r.error().find(attendu), std::string::npos) << r.error();
      verifier_rien_dehors(chemin);
      // Nothing of the game is in place before everything has arrived.
      for (const auto& [fichier, octets] : JEU) EXPECT_FALSE(fs::exists(contexte.dossier_jeu / fichier));
    }
  }
  // Six failed installs have used this same folder by now, three stages in two transfer forms. A
  // success here shows that they left nothing that blocks a later one.
  serveur->retirer_pannes();
  ASSERT_TRUE(installer().has_value());
}

TEST_F(ServeurHostile, HostileNestingAndSizeAreRefusedWithoutACrash) {
  // Two million bytes of well-formed nesting: a parser that recursed once per level would exhaust
  // its stack.
  const std::string profond = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::string objets = [] {
    std::string s;
    // Each level adds five characters here and one closing brace below, which gives 1,200,001
    // bytes with the "1" in the middle.
    for (int i = 0; i < 200'000; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(200'000, '}');
    return s;
  }();
  // Both expected fields are valid and the depth hides in an extra one, so skipping an unknown
  // field must be as robust as reading a known one.
  const std::string inconnu_profond = "{\"version\":\"1\",\"manifeste\":\"m\",\"x\":" + profond + "}";
  // Flat but 40 MB long, to test size without depth.
  const std::string enorme = "{\"version\":\"" + std::string(40'000'000, 'v') + "\",\"manifeste\":\"m\"}";
  for (const std::string* corps : {&profond, &objets, &inconnu_profond, &enorme}) {
    for (const std::string& chemin : {std::string("version.json"), publication.version.manifeste}) {
      // The trace carries the size of the body, because printing the body itself would flood the
      // report.
      SCOPED_TRACE(chemin + " " + std::to_string(corps->size()));
      serveur->retirer_pannes();
      serveur->regler_panne(chemin, test::panne_reponse(200, *corps));
      const auto r = installer();
      ASSERT_FALSE(r.has_value());
      EXPECT_FALSE(r.error().empty());
      verifier_rien_dehors(chemin);
    }
  }
}

TEST_F(ServeurHostile, AManifestOfTensOfThousandsOfFiles) {
  Manifeste m = publication.manifeste;
  // With size 0 and no pieces, these entries add files to create but nothing to download.
  const Fichier vide{"", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", {}};
  for (int i = 0; i < 20'000; ++i) {
    Fichier f = vide;
    // The remainder spreads the files over 50 folders of 400 each; the last, i = 19999, gives
    // beaucoup/49/v19999, the one checked below.
    f.chemin = fmt::format("beaucoup/{:02}/v{:05}", i % 50, i);
    m.fichiers.push_back(f);
  }
  servir_manifeste(m);
  const auto r = installer();
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(fs::is_regular_file(contexte.dossier_jeu / "beaucoup/49/v19999"));
  verifier_rien_dehors("many files");
}

TEST_F(ServeurHostile, UnsafePathsAreRefusedAndNothingIsWrittenOutside) {
  const std::string chemins[] = {"../x",
                                 "../../x",
                                 dehors.string(),
                                 "/x",
                                 "a/../../x",
                                 "a/../x",
                                 "a//b",
                                 "a/./b",
                                 "./a",
                                 "a/",
                                 "",
                                 ".",
                                 "..",
                                 "a\\b",
                                 "..\\x",
                                 "C:x",
                                 "C:\\x",
                                 "a/b/..",
                                 std::string("a\0b", 3),
                                 std::string("../x\0", 5),
                                 "lanceur-telechargement",
                                 "lanceur-telechargement/x",
                                 "lanceur-version.json",
                                 "lanceur-version.json.nouveau",
                                 "lanceur-nuvolane.txt",
                                 "lanceur-copie-en-cours.txt"};
  for (const std::string& chemin : chemins) {
    SCOPED_TRACE(::testing::PrintToString(chemin));
    fs::remove_all(contexte.dossier_jeu);
    Manifeste m = publication.manifeste;
    m.fichiers[1].chemin = chemin;
    servir_manifeste(m);
    const auto r = installer();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "path refused: " + chemin);
    verifier_rien_dehors(chemin);
    for (const auto& [fichier, octets] : JEU)
      EXPECT_FALSE(fs::exists(contexte.dossier_jeu / fichier)) << fichier;
  }
}

// A file named as another file's temporary ("<file>.nouveau") is refused
// before anything is written, whichever of the two comes first, on a fresh
// install as on an update: the rebuild of the one would truncate the other
// and move it onto its neighbour.
TEST_F(ServeurHostile, AFileNamedAsAnotherFilesTemporaryIsRefused) {
  // The next version changes a.pak and ships a file under its temporary name.
  Contenus suivant = JEU;
  suivant["donnees/a.pak"] = test::octets(2100, 8);
  suivant["donnees/a.pak.nouveau"] = test::octets(900, 9);
  const Publication publiee = test::publier_jeu(tmp / "source-2", suivant, "2.0.0");
  const auto servir_sous_le_nom_publie = [&](const Manifeste& m) {
    serveur->regler_panne(publiee.version.manifeste, test::panne_reponse(200, serialiser_manifeste(m)));
  };
  for (const bool mise_a_jour : {false, true}) {
    for (const bool temporaire_d_abord : {false, true}) {
      SCOPED_TRACE(std::string(mise_a_jour ? "update" : "fresh") +
                   (temporaire_d_abord ? ", .nouveau first" : ""));
      serveur->retirer_pannes();
      fs::remove_all(contexte.dossier_jeu);
      Contenus attendus;
      if (mise_a_jour) {
        servir_sous_le_nom_publie(publication.manifeste);
        ASSERT_TRUE(installer().has_value());
        // As an older launcher would have left it.
        test::ecrire_fichier(contexte.dossier_jeu / "donnees/a.pak.nouveau",
                             suivant["donnees/a.pak.nouveau"]);
        attendus = JEU;
        attendus["donnees/a.pak.nouveau"] = suivant["donnees/a.pak.nouveau"];
      }
      Manifeste m = publiee.manifeste;
      std::stable_partition(m.fichiers.begin(), m.fichiers.end(), [&](const Fichier& f) {
        return f.chemin.ends_with(".nouveau") == temporaire_d_abord;
      });
      servir_sous_le_nom_publie(m);
      EXPECT_EQ(installer(), echec("path refused: donnees/a.pak.nouveau"));
      for (const auto& [fichier, octets] : suivant) {
        if (attendus.contains(fichier)) {
          EXPECT_EQ(test::lire_fichier(contexte.dossier_jeu / fichier), attendus[fichier]) << fichier;
        } else {
          EXPECT_FALSE(fs::exists(contexte.dossier_jeu / fichier)) << fichier;
        }
      }
    }
  }
}

// The reuse index takes a piece's place and length from the manifest: a
// present file that claims a piece far longer than itself is never read for
// it (nor is that length ever allocated), and the piece comes from the server.
TEST_F(ServeurHostile, APieceLongerThanTheLocalFileThatClaimsItIsFetched) {
  ASSERT_TRUE(installer().has_value());
  Contenus suivant = JEU;
  suivant["neuf.pak"] = test::octets(900, 9);
  const Publication publiee = test::publier_jeu(tmp / "source-2", suivant, "2.0.0");
  Manifeste m = publiee.manifeste;
  const auto neuf = std::ranges::find(m.fichiers, "neuf.pak", &Fichier::chemin);
  const auto present = std::ranges::find(m.fichiers, "donnees/a.pak", &Fichier::chemin);
  ASSERT_NE(neuf, m.fichiers.end());
  ASSERT_NE(present, m.fichiers.end());
  // Unchanged, so indexed; its only piece is the new file's first, claimed
  // at 1 PiB long.
  present->morceaux = {{neuf->morceaux.front().h, 1ull << 50, 10}};
  serveur->regler_panne(publiee.version.manifeste, test::panne_reponse(200, serialiser_manifeste(m)));
  const auto r = installer();
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(test::lire_fichier(contexte.dossier_jeu / "neuf.pak"), suivant["neuf.pak"]);
  EXPECT_EQ(test::lire_fichier(contexte.dossier_jeu / "donnees/a.pak"), JEU.at("donnees/a.pak"));
  EXPECT_EQ(serveur->requetes(test::chemin_requete(neuf->morceaux.front())), 1u);
}

TEST_F(ServeurHostile, AnUnsafeExecutableNeverNamesAFileOutside) {
  // A file outside that the name would reach if it were followed.
  fs::create_directories(dehors);
  test::ecrire_fichier(dehors / "programme", "#!/bin/sh\n");
  const fs::path avant = dehors / "programme";
  const auto droits = fs::status(avant).permissions();
  // The second name is the absolute path of the file created above; the last is "Jeu.exe" with a
  // NUL as its eighth character.
  const std::string noms[] = {
      "../x",        (dehors / "programme").string(), "a/../../programme", "a//b", "Jeu.exe/..",
      "..\\Jeu.exe", std::string("Jeu.exe\0", 8)};
  for (const std::string& nom : noms) {
    SCOPED_TRACE(::testing::PrintToString(nom));
    fs::remove_all(contexte.dossier_jeu);
    Manifeste m = publication.manifeste;
    m.executable = nom;
    servir_manifeste(m);
    (void)installer();
    // The result of the install is ignored because either outcome is accepted; what counts is that
    // the permissions outside are unchanged.
    EXPECT_EQ(fs::status(avant).permissions(), droits) << "a file outside was made executable";
    // verifier_rien_dehors can't serve here, since `dehors` exists on purpose in this test.
    for (const auto& e : fs::directory_iterator(parent)) EXPECT_EQ(e.path().filename(), "Cloudmere");
  }
}

}  // namespace
}  // namespace lanceur
