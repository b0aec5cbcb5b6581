/*
 * Checks the planning of a game move: which destinations are refused and with which message,
 * whether the move would be a rename or a copy, and how much room it needs. Each planning test
 * installs a small game in a temporary folder, builds a context from its path and asks for plans
 * towards parent folders, the destination being the Cloudmere folder inside them. Cases that need
 * a bind mount or a small tmpfs are skipped where none can be mounted. The last test covers only
 * the JSON text of a plan.
 */
#include "dossiers/plan_deplacement.h"

#include <gtest/gtest.h>

#include "dossiers/jeu_de_test.h"
#include "dossiers/marge_espace.h"
#include "main/services/taille.h"
#include "support/dossier_temporaire.h"
#include "support/montage_lie.h"
#include "systeme/faits.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// A game installed in <tmp>/Jeux/Cloudmere, named by the setting.
struct JeuInstalle {
  // Declaration order matters: jeu is built from racine, and contexte is filled once the game
  // files exist. racine is also destroyed last.
  test::DossierTemporaire racine;
  fs::path jeu = racine / "Jeux" / "Cloudmere";
  ContexteDossiers contexte;

  JeuInstalle() {
    // 5000 and 3 bytes make the 5003 in the size checks below, so the file in the download folder
    // counts too.
    test::creer_jeu(jeu, {{"Bin/jeu", std::string(5000, 'j')}, {"lanceur-telechargement/ab/p", "ppp"}});
    contexte = construire_contexte(racine / "donnees", jeu, false);
  }
};

TEST(PlanifierDeplacement, RefusDansLOrdreDesVerifications) {
  JeuInstalle j;
  const fs::path& racine = j.racine.chemin();
  test::ecrire_fichier(racine / "Autre" / "Cloudmere" / "photo.jpg", "souvenir");
  test::creer_jeu(racine / "Double" / "Cloudmere", {});
  test::ecrire_fichier(racine / "un-fichier", "x");

  struct Cas {
    fs::path parent;
    std::string message;
  };
  // The last two entries turn on what already lies in the parent's Cloudmere folder: a marked game
  // in Double, a stray photo in Autre. The trailing slash must not hide that Jeux is the game's
  // own parent, and choosing the game folder itself gets the same answer as choosing its parent.
  const Cas cas[] = {
      {"relatif", "This folder can't be found."},
      {racine / "absent", "This folder can't be found."},
      {racine / "un-fichier", "This folder can't be found."},
      {racine / "Jeux", "The game is already in this folder."},
      {(racine / "Jeux").string() + "/", "The game is already in this folder."},
      {j.jeu, "The game is already in this folder."},
      {j.jeu / "Bin", "This folder is inside the game folder. Choose another place."},
      {racine / "Double", "There is already a Cloudmere game in \u201c" +
                              (racine / "Double" / "Cloudmere").string() + "\u201d."},
      {racine / "Autre", "There is already a \u201c" + (racine / "Autre" / "Cloudmere").string() +
                             "\u201d folder with other files in it. Choose another place."},
  };
  for (const Cas& c : cas) {
    const auto plan = planifier_deplacement(j.contexte, c.parent);
    ASSERT_FALSE(plan) << c.parent;
    EXPECT_EQ(plan.error(), c.message) << c.parent;
  }

  // Takes away one of the two files at a time and puts it back, so each round lacks a single one.
  // Double would be refused for its own game, so getting the not-installed message shows that this
  // check comes first.
  for (const fs::path& manquant : {j.contexte.manifeste_local, j.contexte.marqueur}) {
    const std::string garde = test::lire_fichier(manquant);
    fs::remove(manquant);
    const auto plan = planifier_deplacement(j.contexte, racine / "Double");
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error(), "The game isn't installed: there is nothing to move.");
    test::ecrire_fichier(manquant, garde);
  }
}

// Links hide where a destination really is: a copy made inside the game
// folder would be deleted with it, an unfinished copy holding the game would
// be cleared with the game.
TEST(PlanifierDeplacement, DestinationReelleComparee) {
  test::DossierTemporaire racine;
  // The game is nested: P/Cloudmere is an unfinished copy and the game lies inside it. Moving to P
  // would mean clearing P/Cloudmere, and the game with it.
  const fs::path jeu = racine / "P" / "Cloudmere" / "Cloudmere";
  test::creer_jeu(jeu, {{"Bin/jeu", "j"}});
  test::ecrire_fichier(racine / "P" / "Cloudmere" / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  const ContexteDossiers contexte = construire_contexte(racine / "donnees", jeu, false);
  fs::create_directory_symlink(jeu / "Bin", racine / "vers-bin");
  // Through this link the destination vers-parent/Cloudmere is the game itself, though the two
  // paths differ as text.
  fs::create_directory_symlink(racine / "P" / "Cloudmere", racine / "vers-parent");

  struct Cas {
    fs::path parent;
    std::string message;
  };
  const Cas cas[] = {
      {racine / "vers-bin", "This folder is inside the game folder. Choose another place."},
      {racine / "vers-parent", "The game is already in this folder."},
      {racine / "P", "There is already a \u201c" + (racine / "P" / "Cloudmere").string() +
                         "\u201d folder with other files in it. Choose another place."},
  };
  for (const Cas& c : cas) {
    const auto plan = planifier_deplacement(contexte, c.parent);
    ASSERT_FALSE(plan) << c.parent;
    EXPECT_EQ(plan.error(), c.message) << c.parent;
  }
}

// A bind mount is another path to a folder whose parents are not the
// folder's own: the game folder, a folder inside it or one holding it, all
// reached so, are refused as they would be by their own paths; another mount
// of the game's file system is another volume, as the rename finds it.
TEST(PlanifierDeplacement, DestinationParUnMontageLie) {
  JeuInstalle j;
  const fs::path& racine = j.racine.chemin();
  // A game lying inside an unfinished copy, named by the path of a mount.
  const fs::path copie = racine / "P" / "Cloudmere";
  test::ecrire_fichier(copie / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  test::creer_jeu(copie / "sous" / "Cloudmere", {{"Bin/jeu", "j"}});
  fs::create_directories(racine / "Ailleurs");
  for (const char* nom : {"vue-bin", "vue-jeu", "vue-sous", "vue-ailleurs"})
    fs::create_directories(racine / nom);
  // Declared after `j`, so the mounts are destroyed before the temporary folder they lie in.
  std::vector<test::MontageLie> montages;
  for (const auto& [source, cible] :
       {std::pair{j.jeu / "Bin", racine / "vue-bin"}, std::pair{j.jeu, racine / "vue-jeu"},
        std::pair{copie / "sous", racine / "vue-sous"},
        std::pair{racine / "Ailleurs", racine / "vue-ailleurs"}}) {
    auto montage = test::MontageLie::creer(j.racine, source, cible);
    if (!montage) GTEST_SKIP() << montage.error();
    montages.push_back(std::move(*montage));
  }
  // Names the game through the mount, so its path shows no P/Cloudmere above it, although clearing
  // that folder would delete it.
  const ContexteDossiers dans_la_copie =
      construire_contexte(racine / "donnees", racine / "vue-sous" / "Cloudmere", false);

  struct Cas {
    const ContexteDossiers& contexte;
    fs::path parent;
    std::string message;
  };
  const Cas cas[] = {
      {j.contexte, racine / "vue-bin", "This folder is inside the game folder. Choose another place."},
      {j.contexte, racine / "vue-jeu", "The game is already in this folder."},
      {j.contexte, racine / "vue-jeu" / "Bin",
       "This folder is inside the game folder. Choose another place."},
      {dans_la_copie, racine / "P",
       "There is already a \u201c" + copie.string() +
           "\u201d folder with other files in it. Choose another place."},
  };
  for (const Cas& c : cas) {
    const auto plan = planifier_deplacement(c.contexte, c.parent);
    ASSERT_FALSE(plan) << c.parent;
    EXPECT_EQ(plan.error(), c.message) << c.parent;
  }

  // Both paths lead to the same folder on the same file system, yet the kernel refuses to rename
  // across two mounts, so only this first plan must ask for a copy.
  const auto vers_la_vue = planifier_deplacement(j.contexte, racine / "vue-ailleurs");
  ASSERT_TRUE(vers_la_vue) << vers_la_vue.error();
  EXPECT_TRUE(vers_la_vue->copie) << "a rename between two mounts fails";
  const auto vers_ailleurs = planifier_deplacement(j.contexte, racine / "Ailleurs");
  ASSERT_TRUE(vers_ailleurs) << vers_ailleurs.error();
  EXPECT_FALSE(vers_ailleurs->copie);
}

TEST(PlanifierDeplacement, DestinationsAcceptees) {
  JeuInstalle j;
  const fs::path& racine = j.racine.chemin();
  fs::create_directories(racine / "Vide" / "Cloudmere");
  test::ecrire_fichier(racine / "Interrompue" / "Cloudmere" / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  test::ecrire_fichier(racine / "Interrompue" / "Cloudmere" / "Bin" / "jeu", "moitie");
  fs::create_directories(racine / "Cloudmere2");

  // Three acceptable states of the destination: empty, an interrupted copy, and missing.
  // Cloudmere2 also checks that a parent whose name merely begins like the game folder's isn't
  // taken for it.
  for (const fs::path& parent : {racine / "Vide", racine / "Interrompue", racine / "Cloudmere2"}) {
    const auto plan = planifier_deplacement(j.contexte, parent);
    ASSERT_TRUE(plan) << parent << ": " << plan.error();
    EXPECT_EQ(plan->chemin_destination, parent / "Cloudmere");
    EXPECT_EQ(plan->destination, (parent / "Cloudmere").string());
    EXPECT_FALSE(plan->copie);
    EXPECT_EQ(plan->taille,
              5003u + TEXTE_MARQUEUR.size() + test::lire_fichier(j.contexte.manifeste_local).size());
    EXPECT_TRUE(plan->libre.has_value());
  }
  // Planning leaves nothing behind, not even its write probe.
  EXPECT_EQ(test::contenu_dossier(racine / "Cloudmere2"), (std::map<std::string, std::string>{}));
}

TEST(PlanifierDeplacement, PlaceCompteeSeulementPourUneCopie) {
  JeuInstalle j;
  test::SecondVolume volume(64);
  // The /dev/shm fallback has no size chosen here, and the exact message below needs one.
  if (!volume.taille_limitee()) GTEST_SKIP() << "no small tmpfs can be mounted here";

  const auto plan = planifier_deplacement(j.contexte, volume.chemin());
  ASSERT_FALSE(plan);
  const std::uint64_t taille =
      5003u + TEXTE_MARQUEUR.size() + test::lire_fichier(j.contexte.manifeste_local).size();
  // A fresh tmpfs has its full 64 MiB free, 67,108,864 bytes, which must be less than the few
  // kilobytes of game plus the margin.
  const std::uint64_t libre = 64u * 1024 * 1024;
  EXPECT_EQ(plan.error(), "Not enough space on this drive: " + formater_taille(taille + MARGE_ESPACE) +
                              " needed, " + formater_taille(libre) + " left.");

  // The same numbers on the game's own volume: a rename needs no space.
  fs::create_directories(j.racine / "Ici");
  const auto renommage = planifier_deplacement(j.contexte, j.racine / "Ici");
  ASSERT_TRUE(renommage) << renommage.error();
  EXPECT_FALSE(renommage->copie);
}

// A copy cut short fills the destination drive; the move clears it before it
// copies, so the room it holds counts as free and a retry is not refused.
TEST(PlanifierDeplacement, UneCopieInterrompueCompteCommeLibre) {
  JeuInstalle j;
  test::SecondVolume volume(150);
  if (!volume.taille_limitee()) GTEST_SKIP() << "no small tmpfs can be mounted here";
  const fs::path reste = volume.chemin() / "Cloudmere" / "gros.pak";
  test::ecrire_fichier(volume.chemin() / "Cloudmere" / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  // 150 MiB is 157,286,400 bytes; this file leaves about 97 million, which has to stay under the
  // margin for the test to prove anything. Adding the 60 million back brings the room up to what
  // the move needs.
  test::ecrire_fichier(reste, std::string(60'000'000, 'r'));
  const auto libre_sans = espace_libre(volume.chemin());
  ASSERT_TRUE(libre_sans.has_value());
  ASSERT_LT(*libre_sans, MARGE_ESPACE) << "the unfinished copy must leave too little room";

  const auto plan = planifier_deplacement(j.contexte, volume.chemin());
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_TRUE(plan->copie);
  // The marker of the unfinished copy is cleared as well, so its bytes are part of the expected
  // sum.
  EXPECT_EQ(plan->libre, *libre_sans + 60'000'000 + TEXTE_COPIE_EN_COURS.size());

  // Anything else in the destination is the player's and counts for nothing.
  fs::remove(volume.chemin() / "Cloudmere" / NOM_COPIE_EN_COURS);
  // Without its marker and under another name, the same data still fills the drive but no longer
  // counts as room to be cleared, so the plan fails on space.
  fs::rename(volume.chemin() / "Cloudmere", volume.chemin() / "Autre");
  const auto refus = planifier_deplacement(j.contexte, volume.chemin());
  ASSERT_FALSE(refus);
  EXPECT_TRUE(refus.error().starts_with("Not enough space on this drive: ")) << refus.error();
}

TEST(EcrirePlanDeplacement, FormeCompacteDansLOrdre) {
  // The last field, the path "/x", doesn't appear in the expected text. Each quote and backslash
  // in the destination gains a backslash.
  PlanDeplacement plan{"D:\\Jeux \"2\"\\Cloudmere", true, 1234, 99, "/x"};
  EXPECT_EQ(ecrire_plan_deplacement(plan),
            R"({"destination":"D:\\Jeux \"2\"\\Cloudmere","copie":true,"taille":1234,"libre":99})");
  plan.copie = false;
  // An unknown free space is written as null rather than left out, so the key is present in both
  // forms.
  plan.libre.reset();
  EXPECT_EQ(ecrire_plan_deplacement(plan),
            R"({"destination":"D:\\Jeux \"2\"\\Cloudmere","copie":false,"taille":1234,"libre":null})");

  plan.libre = 7;
  EXPECT_TRUE(ecrire_plan_deplacement(plan).ends_with(R"(,"libre":7})"));
}

}  // namespace
}  // namespace lanceur
