// Walks of a game folder that holds another volume (a bind mount of a folder
// outside the game) and special files: sizes, the copy list, the folder
// kinds, the uninstall and the clearing of an unfinished copy leave both
// alone, as they leave links.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "dossiers/contexte.h"
#include "dossiers/effacement.h"
#include "dossiers/genre.h"
#include "dossiers/jeu_de_test.h"
#include "dossiers/parcours.h"
#include "support/dossier_temporaire.h"
#include "support/montage_lie.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// A game folder of 6 bytes of game files beside a named pipe and a socket.
struct JeuAvecSpeciaux {
  test::DossierTemporaire racine;
  fs::path jeu = racine / "Cloudmere";
  int socket_ = -1;

  JeuAvecSpeciaux() {
    test::creer_jeu(jeu, {{"Data/a.pak", "aaaa"}, {"b", "bb"}});
    EXPECT_EQ(::mkfifo((jeu / "Data" / "tube").c_str(), 0600), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    const std::string chemin = (jeu / "prise").string();
    if (chemin.size() < sizeof adresse.sun_path) {
      std::strcpy(adresse.sun_path, chemin.c_str());
      EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    }
  }
  ~JeuAvecSpeciaux() { ::close(socket_); }

  std::uint64_t taille_jeu() const {
    return 6 + TEXTE_MARQUEUR.size() + test::lire_fichier(jeu / NOM_MANIFESTE_LOCAL).size();
  }
  std::vector<fs::path> liste() const {
    std::vector<FichierACopier> liste;
    EXPECT_TRUE(lister_fichiers(jeu, jeu, liste));
    std::vector<fs::path> chemins;
    for (const FichierACopier& f : liste) chemins.push_back(f.relatif);
    std::ranges::sort(chemins);
    return chemins;
  }
  static std::vector<fs::path> fichiers_du_jeu() {
    return {fs::path("Data") / "a.pak", "b", NOM_MARQUEUR, NOM_MANIFESTE_LOCAL};
  }
};

TEST(FichiersSpeciaux, NiComptesNiListesEtEffacesAvecLeJeu) {
  JeuAvecSpeciaux j;
  EXPECT_EQ(taille_dossier(j.jeu), j.taille_jeu());
  auto attendu = JeuAvecSpeciaux::fichiers_du_jeu();
  std::ranges::sort(attendu);
  EXPECT_EQ(j.liste(), attendu);
  // A special file of the game folder goes with it, without being opened.
  const std::uint64_t taille = j.taille_jeu();
  const auto desinstalle = desinstaller_jeu(j.jeu);
  ASSERT_TRUE(desinstalle) << desinstalle.error();
  EXPECT_EQ(*desinstalle, taille);
  EXPECT_FALSE(fs::exists(fs::symlink_status(j.jeu)));
}

TEST(FichiersSpeciaux, UnMarqueurQuiNEstPasUnFichierNeComptePas) {
  test::DossierTemporaire racine;
  fs::create_directories(racine / "Cloudmere");
  ASSERT_EQ(::mkfifo((racine / "Cloudmere" / NOM_MARQUEUR).c_str(), 0600), 0);
  EXPECT_EQ(classer_dossier(racine / "Cloudmere"), GenreDossier::Autre);
  EXPECT_FALSE(verifier_avant_effacement(racine / "Cloudmere"));
}

// The same game folder with a volume mounted on Data/monte.
struct JeuAvecVolume : ::testing::Test {
  JeuAvecSpeciaux j;
  fs::path volume = j.racine / "volume";
  fs::path point = j.jeu / "Data" / "monte";
  std::optional<test::MontageLie> montage;

  void SetUp() override {
    test::ecrire_fichier(volume / "precieux", std::string(10'000, 'p'));
    test::ecrire_fichier(volume / "Sous" / "aussi", "a");
    fs::create_directories(point);
    auto m = test::MontageLie::creer(j.racine, volume, point);
    if (!m) GTEST_SKIP() << m.error();
    montage.emplace(std::move(*m));
  }

  void verifier_volume_intact() const {
    EXPECT_EQ(test::lire_fichier(point / "precieux"), std::string(10'000, 'p'));
    EXPECT_EQ(test::lire_fichier(point / "Sous" / "aussi"), "a");
  }
};

TEST_F(JeuAvecVolume, NiCompteNiListe) {
  EXPECT_EQ(taille_dossier(j.jeu), j.taille_jeu());
  auto attendu = JeuAvecSpeciaux::fichiers_du_jeu();
  std::ranges::sort(attendu);
  EXPECT_EQ(j.liste(), attendu);
}

TEST_F(JeuAvecVolume, UnVolumeMonteNEstJamaisUnDossierDuLanceur) {
  test::creer_jeu(volume / "Cloudmere", {});
  fs::create_directories(j.racine / "ailleurs" / "Cloudmere");
  auto m = test::MontageLie::creer(j.racine, volume / "Cloudmere", j.racine / "ailleurs" / "Cloudmere");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(classer_dossier(j.racine / "ailleurs" / "Cloudmere"), GenreDossier::Autre);
  const auto refus = desinstaller_jeu(j.racine / "ailleurs" / "Cloudmere");
  ASSERT_FALSE(refus);
  EXPECT_TRUE(refus.error().starts_with("To be safe, the launcher only deletes")) << refus.error();
  EXPECT_TRUE(fs::exists(volume / "Cloudmere" / NOM_MARQUEUR));
}

// The uninstall stops at the mounted volume with the can't-delete message and
// never empties it; the marker stays, so once the volume is unmounted a
// second uninstall finishes.
TEST_F(JeuAvecVolume, LaDesinstallationSArreteAuVolumeSansLeVider) {
  const auto premier = desinstaller_jeu(j.jeu);
  ASSERT_FALSE(premier);
  EXPECT_EQ(
      premier.error(),
      "A game file can't be deleted (the file is used by another program): close the game and try again.");
  verifier_volume_intact();
  EXPECT_TRUE(fs::is_regular_file(j.jeu / NOM_MARQUEUR));

  montage.reset();
  const auto second = desinstaller_jeu(j.jeu);
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(fs::exists(j.jeu));
  EXPECT_EQ(test::lire_fichier(volume / "precieux"), std::string(10'000, 'p'));
}

// An unfinished copy holding a mounted volume: the clearing stops there and
// keeps the copy marker, so the folder is still an unfinished copy.
TEST_F(JeuAvecVolume, UneCopieInterrompueGardeSonMarqueurDeCopieEtLeVolume) {
  test::ecrire_fichier(j.jeu / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  EXPECT_EQ(effacer_copie_en_cours(j.jeu), std::error_code(EBUSY, std::system_category()));
  verifier_volume_intact();
  EXPECT_EQ(classer_dossier(j.jeu), GenreDossier::CopieEnCours);
}

TEST(EffacerCopieEnCours, LeMarqueurDeCopiePartEnDernier) {
  test::DossierTemporaire racine;
  const fs::path copie = racine / "Cloudmere";
  test::creer_jeu(copie, {{"Data/a", "a"}, {"Data/b", "b"}, {"c", "c"}, {"z/y/x", "x"}});
  test::ecrire_fichier(copie / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  {
    test::Immuable verrou(copie / "Data");
    if (!verrou.actif()) GTEST_SKIP() << "neither chattr +i nor permissions can make a deletion fail here";
    EXPECT_TRUE(effacer_copie_en_cours(copie));
    EXPECT_EQ(classer_dossier(copie), GenreDossier::CopieEnCours);
  }
  EXPECT_FALSE(effacer_copie_en_cours(copie));
  EXPECT_FALSE(fs::exists(copie));
}

}  // namespace
}  // namespace lanceur
