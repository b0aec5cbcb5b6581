// Power cuts after an install and an update: once `lanceur --essai
// installer` printed OK, the volume is replaced by a copy of its image as the
// device held it a few seconds later (test::VolumeBoucle). What the OK
// promised must be in that copy: every game file whole, the installed
// manifest whole, and `etat` on the copy saying installed and up to date.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installation/ecriture_manifeste.h"
#include "publication/publication.h"
#include "serveur/serveur_jeu_test.h"
#include "support/dossier_temporaire.h"
#include "support/processus_test.h"
#include "support/volume_boucle.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using Contenus = std::map<std::string, std::string>;

const fs::path PROGRAMME{LANCEUR_PROGRAMME};

Contenus jeu(char lettre) {
  Contenus c{{"Cloudmere.exe", std::string(150'000, lettre)}, {"Data/vide", ""}};
  for (int i = 0; i < 8; ++i) c["Data/carte" + std::to_string(i)] = std::string(200'000 + i, lettre + i % 3);
  return c;
}

class CoupureInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    auto serveur = ServeurJeuTest::demarrer(arbre_);
    ASSERT_TRUE(serveur.has_value()) << serveur.error();
    serveur_ = std::move(*serveur);
  }

  std::string publier(const Contenus& fichiers, const std::string& version) {
    fs::remove_all(source_);
    for (const auto& [chemin, octets] : fichiers) test::ecrire_fichier(source_ / chemin, octets);
    OptionsPublication options;
    options.version = version;
    options.executable = "Cloudmere.exe";
    options.date = "2026-12-21T12:00:00Z";
    options.tailles = {8 * 1024, 32 * 1024, 64 * 1024};
    auto p = lanceur::publier(source_, arbre_, options);
    if (!p) throw std::runtime_error(p.error());
    return serialiser_manifeste(p->manifeste);
  }

  test::ResultatProcessus essai(const fs::path& donnees, const std::string& commande) {
    test::OptionsProcessus options;
    options.environnement["LANCEUR_SERVEUR"] = serveur_->adresse();
    return test::lancer_processus(PROGRAMME, {"--essai", donnees.string(), commande}, options);
  }

  // The game folder of the cut copy holds `attendu` byte for byte, the
  // installed manifest `manifeste`, and no piece cache; `etat` agrees.
  void verifier(const fs::path& donnees, const Contenus& attendu, const std::string& manifeste,
                const std::string& version) {
    const fs::path dossier = donnees / "jeu";
    for (const auto& [chemin, octets] : attendu)
      EXPECT_TRUE(test::lire_fichier(dossier / chemin) == octets) << chemin << " is not whole after the cut";
    EXPECT_EQ(test::lire_fichier(dossier / "lanceur-version.json"), manifeste);
    EXPECT_FALSE(fs::exists(dossier / "lanceur-telechargement"));
    const auto etat = essai(donnees, "etat");
    ASSERT_EQ(etat.code, 0);
    ASSERT_FALSE(etat.sortie.empty());
    const std::string& json = etat.sortie.back();
    for (const std::string& attendu_json : std::vector<std::string>{
             R"("installe":true)", R"("version_locale":")" + version + '"', R"("a_telecharger":0)"})
      EXPECT_NE(json.find(attendu_json), std::string::npos) << json;
  }

  test::DossierTemporaire tmp_{"lanceur-coupure"};
  fs::path source_ = tmp_ / "source";
  fs::path arbre_ = tmp_ / "arbre";
  std::unique_ptr<ServeurJeuTest> serveur_;
};

// A fresh install, then an update that rewrites every file: each OK is on
// the disk, the update's in place of the install's.
TEST_F(CoupureInstallation, InstallationPuisMiseAJour) {
  // Room for the install's margin beside the game.
  auto volume = test::VolumeBoucle::creer(tmp_, tmp_ / "volume", 128ull << 20);
  if (!volume) GTEST_SKIP() << "no loop volume: " << volume.error();
  const fs::path donnees = volume->point() / "donnees";

  struct Etape {
    Contenus contenus;
    std::string version;
  };
  for (const Etape& etape : {Etape{jeu('a'), "1.0"}, Etape{jeu('k'), "2.0"}}) {
    SCOPED_TRACE(etape.version);
    const std::string manifeste = publier(etape.contenus, etape.version);
    const auto r = essai(donnees, "installer");
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
    const auto coupe = volume->couper();
    ASSERT_TRUE(coupe) << coupe.error();
    verifier(donnees, etape.contenus, manifeste, etape.version);
  }
}

}  // namespace
}  // namespace lanceur
