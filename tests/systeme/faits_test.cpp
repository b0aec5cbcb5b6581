#include "systeme/faits.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "systeme/processus.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

TEST(AncetreExistant, RemonteJusquAuPremierVraiDossier) {
  test::DossierTemporaire tmp;
  fs::create_directories(tmp / "d");
  test::ecrire_fichier(tmp / "fichier", "x");
  fs::create_directory_symlink(tmp / "d", tmp / "lien");
  struct Cas {
    fs::path chemin;
    std::optional<fs::path> attendu;
  };
  const Cas cas[] = {
      {tmp / "d", tmp / "d"},
      {tmp / "d" / "a" / "b", tmp / "d"},
      {tmp / "d" / "a" / "", tmp / "d"},
      {tmp / "fichier" / "x" / "y", tmp.chemin()},  // a file is walked past
      {tmp / "fichier", tmp.chemin()},
      {tmp / "lien" / "x", tmp.chemin()},  // a link is never the ancestor
      {tmp / "lien" / "", tmp.chemin()},
      {(tmp / "d").string() + "//", tmp / "d"},
      {"/", fs::path("/")},
      {"pas-ici-lanceur/x", std::nullopt},  // a relative walk ends at the empty path
      {"", std::nullopt},
  };
  for (const Cas& c : cas) EXPECT_EQ(ancetre_existant(c.chemin), c.attendu) << c.chemin;
}

TEST(EspaceLibre, DossierPasEncoreCree) {
  test::DossierTemporaire tmp;
  const auto libre = espace_libre(tmp / "Jeux" / "Cloudmere");
  ASSERT_TRUE(libre.has_value());
  // Other writers may change the figure between the two readings.
  const auto reference = fs::space(tmp.chemin()).available;
  EXPECT_NEAR(static_cast<double>(*libre), static_cast<double>(reference), 256.0 * 1024 * 1024);
  const auto parent = espace_libre(tmp / "Jeux");
  const auto profond = espace_libre(tmp / "Jeux" / "Cloudmere" / "Bin");
  ASSERT_TRUE(parent && profond);
  EXPECT_NEAR(static_cast<double>(*parent), static_cast<double>(*profond), 256.0 * 1024 * 1024);
  EXPECT_FALSE(espace_libre("relatif-lanceur/Cloudmere").has_value());
}

TEST(RacineVolume, PointDeMontageDuDossier) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "fichier", "x");
  const auto racine = racine_volume(tmp.chemin());
  ASSERT_TRUE(racine.has_value());
  EXPECT_EQ(racine_volume(tmp / "absent" / "Cloudmere"), racine);
  EXPECT_EQ(racine_volume(tmp / "fichier" / "x"), racine);
  EXPECT_EQ(racine_volume("/"), "/");
  // /proc is a volume of its own, mounted on a folder of the root.
  EXPECT_EQ(racine_volume("/proc/self/fdinfo"), "/proc");
  EXPECT_FALSE(racine_volume("relatif-lanceur").has_value());
}

TEST(CleChemin, SeparateursDeFinRetiresCasseGardee) {
  const std::pair<fs::path, std::string> cas[] = {
      {"/jeux/cloudmere/", "/jeux/cloudmere"},
      {"/Jeux/Cloudmere", "/Jeux/Cloudmere"},
      {"/Jeux/Cloudmere///", "/Jeux/Cloudmere"},
      {"/", ""},
      {"///", ""},
      {"/jeux/./a/../b", "/jeux/./a/../b"},
      {fs::path(std::string("/jeux/\xFF")), "/jeux/\xEF\xBF\xBD"},
  };
  for (const auto& [chemin, cle] : cas) EXPECT_EQ(cle_chemin(chemin), cle) << chemin;
}

// A real program copied into a game folder, so that the kernel names it as
// lying there.
TEST(JeuEnMarche, ProcessusDontLeProgrammeEstDansLeDossier) {
  test::DossierTemporaire tmp;
  const fs::path jeu = tmp / "Cloudmere";
  fs::create_directories(jeu / "Bin");
  fs::create_directories(tmp / "Cloudmere2");
  fs::copy_file("/bin/sleep", jeu / "Bin" / "Jeu");
  fs::create_directory_symlink(jeu, tmp / "raccourci");

  EXPECT_FALSE(jeu_en_marche(jeu));
  auto processus = Processus::demarrer(jeu / "Bin" / "Jeu", {"30"});
  ASSERT_TRUE(processus.has_value()) << processus.error().message();
  // The kernel shows the image once the exec has been done.
  EXPECT_TRUE(test::attendre_que([&] { return jeu_en_marche(jeu); }));
  EXPECT_TRUE(jeu_en_marche(tmp / "Cloudmere/"));
  EXPECT_TRUE(jeu_en_marche(tmp / "raccourci"));  // the folder named through a link
  EXPECT_FALSE(jeu_en_marche(tmp / "Cloudmere2"));
  EXPECT_FALSE(jeu_en_marche(tmp / "Cloud"));
  EXPECT_FALSE(jeu_en_marche(tmp / "cloudmere"));  // names are case-sensitive here

  processus->terminer();
  processus->attendre();
  EXPECT_FALSE(jeu_en_marche(jeu));
}

}  // namespace
}  // namespace lanceur
