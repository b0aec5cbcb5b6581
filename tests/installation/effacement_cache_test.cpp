/*
 * Runs effacer_cache on real temporary trees and checks what is left on disk: the cache folder
 * goes with its contents, while files reached through a symbolic link stay. Each test declares its
 * LiberationDifferee after the temporary folder, so it is destroyed while that folder still
 * exists.
 */
#include "installation/effacement_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

TEST(EffacerCache, EveryPieceAndTheFolderGoButNothingBehindALink) {
  test::DossierTemporaire tmp;
  LiberationDifferee liberation;
  const fs::path cache = tmp / "jeu" / "lanceur-telechargement";
  for (int i = 0; i < 100; ++i) test::ecrire_fichier(cache / (std::to_string(i) + ".zst"), "morceau");
  test::ecrire_fichier(cache / "sous" / "x.part1", "partiel");
  test::ecrire_fichier(tmp / "ailleurs" / "garde.zst", "a garder");
  // A walk that followed this link would reach garde.zst and delete it along with the pieces.
  fs::create_directory_symlink(tmp / "ailleurs", cache / "lien");
  test::ecrire_fichier(tmp / "fichier-lie", "a garder");
  fs::create_symlink(tmp / "fichier-lie", cache / "lien-fichier.zst");

  effacer_cache(cache, liberation);

  // symlink_status looks at the entry itself. Plain exists would follow a link, and a dangling one
  // left behind would pass for absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache)));
  EXPECT_TRUE(fs::exists(tmp / "ailleurs" / "garde.zst"));
  EXPECT_TRUE(fs::exists(tmp / "fichier-lie"));
}

TEST(EffacerCache, ALinkInPlaceOfTheFolderIsRemovedAlone) {
  test::DossierTemporaire tmp;
  LiberationDifferee liberation;
  test::ecrire_fichier(tmp / "ailleurs" / "garde.zst", "a garder");
  fs::create_directories(tmp / "jeu");
  const fs::path cache = tmp / "jeu" / "lanceur-telechargement";
  fs::create_directory_symlink(tmp / "ailleurs", cache);

  effacer_cache(cache, liberation);

  EXPECT_FALSE(fs::exists(fs::symlink_status(cache)));
  EXPECT_TRUE(fs::exists(tmp / "ailleurs" / "garde.zst"));
}

TEST(EffacerCache, AMissingFolderIsNoError) {
  test::DossierTemporaire tmp;
  LiberationDifferee liberation;
  effacer_cache(tmp / "absent", liberation);
  EXPECT_FALSE(fs::exists(tmp / "absent"));
}

}  // namespace
}  // namespace lanceur
