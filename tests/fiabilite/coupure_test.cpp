// Power cuts: each operation runs through `lanceur --essai` on an ext4 volume
// of a loop device; once it printed OK, the volume is replaced by a copy of
// its image as the device held it a few seconds later (test::VolumeBoucle),
// and what the OK promised must be in that copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dossiers/contexte.h"
#include "dossiers/jeu_de_test.h"
#include "support/dossier_temporaire.h"
#include "support/processus_test.h"
#include "support/volume_boucle.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using Arbre = std::map<std::string, std::string>;

const fs::path PROGRAMME{LANCEUR_PROGRAMME};

test::ResultatProcessus essai(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "--essai");
  test::OptionsProcessus options;
  options.environnement.try_emplace("LANCEUR_SERVEUR", std::nullopt);
  return test::lancer_processus(PROGRAMME, arguments, options);
}

// What the test set up is on the disk before the operation starts: only the
// operation's own writes are put to the test.
void ecrire_sur_le_disque(const fs::path& volume) {
  const int fd = ::open(volume.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::syncfs(fd), 0);
  ::close(fd);
}

const Arbre JEU{
    {"Bin/jeu", std::string(150'000, 'p')}, {"Data/carte", std::string(300'000, 'c')}, {"Data/vide", ""}};

Arbre jeu_installe() {
  Arbre a = JEU;
  a[std::string(NOM_MARQUEUR)] = TEXTE_MARQUEUR;
  a[std::string(NOM_MANIFESTE_LOCAL)] = R"({"jeu":"Cloudmere","version":"1.0"})";
  return a;
}

#define VOLUME_OU_PASSER(nom, dossier, point)           \
  auto nom = test::VolumeBoucle::creer(dossier, point); \
  if (!nom) GTEST_SKIP() << "no loop volume: " << nom.error()

// The harness itself: a file written and never flushed is not in the copy
// (missing, empty or zeros), one flushed is, and so is a flushed rename.
TEST(VolumeBoucle, CeQuiNAJamaisEteEcritManqueApresLaCoupure) {
  test::DossierTemporaire tmp;
  VOLUME_OU_PASSER(volume, tmp, tmp / "volume");
  const fs::path v = volume->point();
  const std::string contenu(200'000, 'x');
  test::ecrire_fichier(v / "jamais_ecrit", contenu);
  {
    const int fd = ::open((v / "ecrit.nouveau").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, contenu.data(), contenu.size()), static_cast<ssize_t>(contenu.size()));
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
    fs::rename(v / "ecrit.nouveau", v / "ecrit");
    const int dossier = ::open(v.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::fsync(dossier), 0);
    ::close(dossier);
  }
  ASSERT_EQ(test::lire_fichier(v / "jamais_ecrit"), contenu);

  const auto coupe = volume->couper();
  ASSERT_TRUE(coupe) << coupe.error();
  EXPECT_EQ(test::lire_fichier(v / "ecrit"), contenu);
  EXPECT_FALSE(fs::exists(v / "ecrit.nouveau"));
  EXPECT_NE(test::lire_fichier(v / "jamais_ecrit").find_first_not_of('\0'), 0u)
      << "unflushed data survived the cut: the copy does not show the device";
  // Writable and cut again: the copy is a volume like the first.
  test::ecrire_fichier(v / "apres", "a");
  ASSERT_TRUE(volume->couper());
}

// The folder change: the setting is on the disk when `dossier` says OK, the
// first one as well as one that replaces another.
TEST(Coupure, ChangementDeDossier) {
  test::DossierTemporaire tmp;
  VOLUME_OU_PASSER(volume, tmp, tmp / "volume");
  const fs::path v = volume->point();
  const fs::path donnees = v / "donnees";
  fs::create_directories(v / "Parent");
  fs::create_directories(v / "Autre");
  ecrire_sur_le_disque(v);

  for (const fs::path& parent : {v / "Parent", v / "Autre"}) {
    const auto r = essai({donnees.string(), "dossier", parent.string()});
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
    const auto coupe = volume->couper();
    ASSERT_TRUE(coupe) << coupe.error();
    EXPECT_EQ(charger_dossiers(donnees).dossier_jeu, parent / "Cloudmere")
        << test::lire_fichier(donnees / "config.json");
  }
}

// A move on one volume, from the default folder (the setting written for
// the first time) and from a chosen one: after the cut the setting names
// the new place and the whole game is there.
TEST(Coupure, DeplacementSurUnVolume) {
  for (const bool depuis_defaut : {true, false}) {
    SCOPED_TRACE(depuis_defaut ? "from the default folder" : "from a chosen folder");
    test::DossierTemporaire tmp;
    VOLUME_OU_PASSER(volume, tmp, tmp / "volume");
    const fs::path v = volume->point();
    const fs::path donnees = v / "donnees";
    const fs::path jeu = depuis_defaut ? donnees / NOM_DOSSIER_DEFAUT : v / "Jeux" / "Cloudmere";
    test::creer_jeu(jeu, JEU);
    if (!depuis_defaut) {
      ASSERT_TRUE(enregistrer_reglage(donnees, jeu).has_value());
    }
    fs::create_directories(v / "Ailleurs");
    ecrire_sur_le_disque(v);

    const auto r = essai({donnees.string(), "deplacer", (v / "Ailleurs").string()});
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
    const auto coupe = volume->couper();
    ASSERT_TRUE(coupe) << coupe.error();
    const fs::path destination = v / "Ailleurs" / "Cloudmere";
    EXPECT_EQ(charger_dossiers(donnees).dossier_jeu, destination)
        << test::lire_fichier(donnees / "config.json");
    EXPECT_EQ(test::contenu_dossier(destination), jeu_installe());
  }
}

// A move by copy to another volume, both cut at once: the setting names the
// copy, whole, with its marker and without the copy marker.
TEST(Coupure, DeplacementDUnVolumeAUnAutre) {
  test::DossierTemporaire tmp;
  VOLUME_OU_PASSER(premier, tmp, tmp / "premier");
  // Room for the copy and the move's safety margin.
  auto second = test::VolumeBoucle::creer(tmp, tmp / "second", 160ull << 20);
  if (!second) GTEST_SKIP() << "no loop volume: " << second.error();
  const fs::path donnees = premier->point() / "donnees";
  const fs::path jeu = donnees / NOM_DOSSIER_DEFAUT;
  test::creer_jeu(jeu, JEU);
  ecrire_sur_le_disque(premier->point());

  const auto r = essai({donnees.string(), "deplacer", second->point().string()});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  const auto coupe = test::VolumeBoucle::couper({&*premier, &*second});
  ASSERT_TRUE(coupe) << coupe.error();
  const fs::path destination = second->point() / "Cloudmere";
  EXPECT_EQ(charger_dossiers(donnees).dossier_jeu, destination)
      << test::lire_fichier(donnees / "config.json");
  EXPECT_EQ(test::contenu_dossier(destination), jeu_installe());
}

}  // namespace
}  // namespace lanceur
