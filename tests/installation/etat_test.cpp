/*
 * Checks the state and the preview first as exact JSON text, then as calculer_etat and
 * calculer_apercu compute them from real folders and a local test server. The fixture publishes
 * version 1.0 from a small source tree before each test; the test then lays out the game folder by
 * hand and replaces server answers with faults where it needs to. The server and the tree it
 * serves last for the whole suite, while the source and data folders are new for each test.
 */
#include "installation/etat.h"

#include <gtest/gtest.h>

#include "installation/adresse_serveur.h"
#include "installation/ecriture_manifeste.h"
#include "main/services/version.h"
#include "publication/publication.h"
#include "serveur/serveur_jeu_test.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using test::DossierTemporaire;
using test::ecrire_fichier;
using test::lire_fichier;

TEST(SerialiserEtat, CompactKeysInOrderNullsAndEscapes) {
  EtatJeu etat;
  etat.installe = true;
  etat.version_locale = "1.0";
  etat.a_telecharger = 12;
  // The largest 64-bit unsigned value must come out digit for digit; a passage through a double
  // would round it to 18446744073709551616.
  etat.taille_jeu = 18446744073709551615u;
  etat.besoin = 3;
  etat.taille_installee = 7;
  // Backslash and quotes each gain a backslash, the tab becomes a backslash and a t, and é stays
  // as plain UTF-8.
  etat.dossier = "C:\\Jeux \"Cloudmere\"\té";
  etat.dossier_defaut = true;
  etat.lanceur = "0.4.0";
  EXPECT_EQ(
      serialiser_etat(etat),
      R"({"installe":true,"marque":false,"version_locale":"1.0","version_serveur":null,"a_telecharger":12,)"
      R"("taille_jeu":18446744073709551615,"besoin":3,"libre":null,"taille_installee":7,"hors_ligne":false,)"
      R"("dossier":"C:\\Jeux \"Cloudmere\"\té","dossier_defaut":true,"jeu_lance":false,"lanceur":"0.4.0"})");
  // Zero and the empty string are values: they must not be written as null, which stands for an
  // optional left unset, as both were above.
  etat.libre = 0;
  etat.version_serveur = "";
  const std::string texte = serialiser_etat(etat);
  EXPECT_NE(texte.find(R"("version_serveur":"",)"), std::string::npos) << texte;
  EXPECT_NE(texte.find(R"("besoin":3,"libre":0,"taille_installee")"), std::string::npos) << texte;
}

TEST(SerialiserApercu, VersionOrNullThenTheRunningFlag) {
  EXPECT_EQ(serialiser_apercu({}), R"({"version_serveur":null,"jeu_lance":false})");
  EXPECT_EQ(serialiser_apercu({"2.0 \"b\"", true}), R"({"version_serveur":"2.0 \"b\"","jeu_lance":true})");
}

// One server for the whole binary: the server base is set once per process.
class EtatJeuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    arbre_ = new DossierTemporaire("lanceur-etat-arbre");
    auto serveur = ServeurJeuTest::demarrer(arbre_->chemin());
    ASSERT_TRUE(serveur) << serveur.error();
    // Ownership passes to the raw static pointer, and TearDownTestSuite deletes it, before the
    // folder being served.
    serveur_ = serveur->release();
    ADRESSE_SERVEUR.definir(serveur_->adresse());
  }
  static void TearDownTestSuite() {
    delete serveur_;
    delete arbre_;
  }

  void SetUp() override {
    // The server outlives each test, so a fault set by the previous one would still answer here,
    // before the new version is published.
    serveur_->retirer_pannes();
    ecrire_fichier(source_ / "Cloudmere.exe", std::string(200'000, 'e') + "fin");
    ecrire_fichier(source_ / "donnees" / "monde.bin", std::string(300'000, 'm') + "monde");
    ecrire_fichier(source_ / "lisezmoi.txt", "Bon vol !");
    manifeste_ = publier_version("1.0");
    contexte_ = construire_contexte(donnees_.chemin(), donnees_ / "jeu", true);
  }

  // Returns a value, so it cannot use ASSERT: a failed publication is recorded and an empty
  // manifest returned, and the test goes on.
  Manifeste publier_version(std::string version) {
    OptionsPublication options;
    options.version = std::move(version);
    options.executable = "Cloudmere.exe";
    options.tailles = {4 * 1024, 16 * 1024, 64 * 1024};
    auto publication = publier(source_.chemin(), arbre_->chemin(), options);
    EXPECT_TRUE(publication) << publication.error();
    return publication ? publication->manifeste : Manifeste{};
  }

  // What a completed install leaves, made by hand.
  void installer_a_la_main(bool copie = true) {
    for (const Fichier& f : manifeste_.fichiers)
      ecrire_fichier(contexte_.dossier_jeu / f.chemin, lire_fichier(source_ / f.chemin));
    ecrire_fichier(contexte_.marqueur, TEXTE_MARQUEUR);
    // The local version is read from this copy. Without it version_locale is empty, even with
    // every game file intact.
    if (copie) ecrire_fichier(contexte_.manifeste_local, serialiser_manifeste(manifeste_));
  }

  std::uint64_t taille(const std::string& chemin) const {
    for (const Fichier& f : manifeste_.fichiers)
      if (f.chemin == chemin) return f.taille;
    return 0;
  }
  std::uint64_t taille_jeu() const {
    std::uint64_t t = 0;
    for (const Fichier& f : manifeste_.fichiers) t += f.taille;
    return t;
  }

  static inline DossierTemporaire* arbre_ = nullptr;
  static inline ServeurJeuTest* serveur_ = nullptr;
  DossierTemporaire source_{"lanceur-etat-source"};
  DossierTemporaire donnees_{"lanceur-etat-donnees"};
  Manifeste manifeste_;
  ContexteDossiers contexte_;
};

TEST_F(EtatJeuTest, AnInstalledUpToDateGame) {
  installer_a_la_main();
  const auto etat = calculer_etat(contexte_, false);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_TRUE(etat->installe);
  EXPECT_TRUE(etat->marque);
  EXPECT_EQ(etat->version_locale, "1.0");
  EXPECT_EQ(etat->version_serveur, "1.0");
  EXPECT_EQ(etat->a_telecharger, 0u);
  EXPECT_EQ(etat->taille_jeu, taille_jeu());
  EXPECT_EQ(etat->besoin, 0u);
  EXPECT_TRUE(etat->libre.has_value());
  // The measure takes in the marker and the installed manifest as well as the game files.
  EXPECT_EQ(etat->taille_installee,
            taille_jeu() + TEXTE_MARQUEUR.size() + serialiser_manifeste(manifeste_).size());
  EXPECT_FALSE(etat->hors_ligne);
  EXPECT_EQ(etat->dossier, contexte_.dossier_jeu.string());
  EXPECT_TRUE(etat->dossier_defaut);
  EXPECT_FALSE(etat->jeu_lance);
  EXPECT_EQ(etat->lanceur, VERSION_LANCEUR);
}

TEST_F(EtatJeuTest, AnUnreachableServerKeepsTheLocalValues) {
  installer_a_la_main();
  Panne introuvable;
  introuvable.statut = 404;
  // A 404 on the version record is enough to count as offline. What depends on the server's
  // manifest stays at zero or empty, while what is read from the folder is still filled in.
  serveur_->regler_panne("version.json", introuvable);
  const auto etat = calculer_etat(contexte_, false);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_TRUE(etat->hors_ligne);
  EXPECT_EQ(etat->version_serveur, std::nullopt);
  EXPECT_EQ(etat->a_telecharger, 0u);
  EXPECT_EQ(etat->taille_jeu, 0u);
  EXPECT_EQ(etat->besoin, 0u);
  EXPECT_TRUE(etat->installe);
  EXPECT_EQ(etat->version_locale, "1.0");
  EXPECT_GT(etat->taille_installee, 0u);
  EXPECT_EQ(calculer_apercu(contexte_.dossier_jeu, false).version_serveur, std::nullopt);
}

TEST_F(EtatJeuTest, SameVersionWithItsProgramExaminesNoFile) {
  installer_a_la_main();
  // One file is missing and another altered. Comparing either with the manifest would call for
  // work, so the zeros below show that equal versions and a present program end the check early.
  fs::remove(contexte_.dossier_jeu / "donnees" / "monde.bin");
  ecrire_fichier(contexte_.dossier_jeu / "lisezmoi.txt", "abîmé");
  const auto etat = calculer_etat(contexte_, false);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_EQ(etat->a_telecharger, 0u) << "only a repair finds those";
  EXPECT_EQ(etat->besoin, 0u);
}

TEST_F(EtatJeuTest, WithoutItsProgramTheGameIsNotInstalledAndItsFilesAreExamined) {
  installer_a_la_main();
  fs::remove(contexte_.dossier_jeu / "Cloudmere.exe");
  const auto etat = calculer_etat(contexte_, false);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_FALSE(etat->installe);
  EXPECT_EQ(etat->version_locale, "1.0");
  // Its pieces hold one repeated byte and "fin": the last one is found
  // nowhere else on disk.
  EXPECT_GT(etat->a_telecharger, 0u);
  // Room is the download, plus the full size of each file to rebuild, plus a fixed margin. Here
  // that is the program alone, 200,003 bytes, so a_telecharger + 100,200,003; the two intact files
  // add nothing.
  EXPECT_EQ(etat->besoin, etat->a_telecharger + taille("Cloudmere.exe") + 100'000'000u);
}

TEST_F(EtatJeuTest, WithoutTheMarkerTheFolderIsNotMeasured) {
  installer_a_la_main();
  // The marker decides marque and the measure, but not installe, which rests on the local manifest
  // and the program.
  fs::remove(contexte_.marqueur);
  const auto etat = calculer_etat(contexte_, false);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_FALSE(etat->marque);
  EXPECT_EQ(etat->taille_installee, 0u);
  EXPECT_TRUE(etat->installe);
}

TEST_F(EtatJeuTest, IntactFilesWithoutTheInstalledCopyNeedRoomButNoDownload) {
  installer_a_la_main(false);
  const auto etat = calculer_etat(contexte_, false);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_FALSE(etat->installe);
  EXPECT_EQ(etat->version_locale, std::nullopt);
  EXPECT_EQ(etat->a_telecharger, 0u);
  // Every piece is found on disk, so nothing is downloaded, yet without the installed copy all
  // three files count in full: 200,003 + 300,005 + 9 = 500,017 bytes, and 100,500,017 with the
  // margin.
  EXPECT_EQ(etat->besoin, taille_jeu() + 100'000'000u);
}

TEST_F(EtatJeuTest, ThePreviewReadsTheVersionRecordTheStateTheManifest) {
  manifeste_ = publier_version("1.9");
  Panne version;
  // The record and the manifest it names disagree on purpose: a preview of 2 stopped at the
  // record, a state of 1.9 read on into the manifest.
  version.corps = R"({"version":"2","manifeste":"manifeste-1.9.json"})";
  serveur_->regler_panne("version.json", version);
  EXPECT_EQ(calculer_apercu(contexte_.dossier_jeu, false), (Apercu{"2", false}));
  const auto etat = calculer_etat(contexte_, false);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_EQ(etat->version_serveur, "1.9");
}

TEST_F(EtatJeuTest, AFolderNameThatIsNotValidTextIsShownWithAReplacement) {
  // The byte 0xFF occurs in no valid UTF-8 text. It comes back as U+FFFD, the three bytes EF BF
  // BD, so the state can still be written as JSON.
  const ContexteDossiers contexte = construire_contexte(donnees_.chemin(), donnees_ / "jeu\xff", false);
  const auto etat = calculer_etat(contexte, false);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_EQ(etat->dossier, (donnees_ / "jeu").string() + "\xef\xbf\xbd");
  EXPECT_FALSE(etat->dossier_defaut);
}

TEST_F(EtatJeuTest, AKnownRunningGameNeedsNoScan) {
  // The flag passed in is reported as it stands, although this test starts no game.
  EXPECT_TRUE(calculer_apercu(contexte_.dossier_jeu, true).jeu_lance);
  const auto etat = calculer_etat(contexte_, true);
  ASSERT_TRUE(etat) << etat.error();
  EXPECT_TRUE(etat->jeu_lance);
}

TEST_F(EtatJeuTest, ARefusedManifestPathFailsTheQuery) {
  Panne version, manifeste;
  version.corps = R"({"version":"3","manifeste":"refuse.json"})";
  manifeste.corps = R"({"jeu":"Cloudmere","version":"3","date":"d","executable":"a/../b","fichiers":[)"
                    R"({"chemin":"a/../b","taille":1,"sha256":"x","morceaux":[]}]})";
  serveur_->regler_panne("version.json", version);
  serveur_->regler_panne("refuse.json", manifeste);
  // Unlike the 404 above, which gives an offline state, a refused path makes the whole query fail,
  // with the path in the message.
  const auto etat = calculer_etat(contexte_, false);
  ASSERT_FALSE(etat);
  EXPECT_EQ(etat.error(), "path refused: a/../b");
}

}  // namespace
}  // namespace lanceur
