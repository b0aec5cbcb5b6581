/*
 * Checks how situer_dossier places one path relative to another folder, and when meme_volume says
 * two paths share a volume. Each test builds a fresh Arbre, then adds the links or bind mounts its
 * own rows need; for the first function, verifier runs the rows and prints both paths on a
 * mismatch. Many rows name folders that don't exist, so the answer has to come from the part of
 * the path that does. A bind mount that can't be made skips the rest of its test.
 */
#include "systeme/parente.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "support/dossier_temporaire.h"
#include "support/montage_lie.h"

namespace lanceur {

// GoogleTest finds this by argument-dependent lookup, which would not see it inside the anonymous
// namespace below.
void PrintTo(Parente p, std::ostream* sortie) {
  // Indexed by the enumerator's value: a change to Parente's order or length must be matched here,
  // or a failure prints a wrong name or reads past the array.
  static constexpr const char* NOMS[] = {"Aucune", "Meme", "Dedans", "Contient"};
  *sortie << NOMS[static_cast<int>(p)];
}

namespace {

namespace fs = std::filesystem;

struct Cas {
  fs::path chemin;
  fs::path dossier;
  Parente attendue;
};

void verifier(const std::vector<Cas>& cas) {
  for (const Cas& c : cas)
    EXPECT_EQ(situer_dossier(c.chemin, c.dossier), c.attendue) << c.chemin << " / " << c.dossier;
}

// A game folder with sub-folders, and places beside it.
struct Arbre {
  test::DossierTemporaire tmp;
  // Initialised from tmp, so it must stay declared after it.
  fs::path jeu = tmp / "Jeux" / "Cloudmere";

  Arbre() {
    fs::create_directories(jeu / "Data" / "Sous");
    fs::create_directories(tmp / "Ailleurs");
    // Begins with the same text as jeu, so a bare prefix comparison would answer Dedans instead of
    // Aucune.
    fs::create_directories(tmp / "Jeux" / "Cloudmere2");
  }
};

TEST(SituerDossier, ParLesClesEtLesLiens) {
  Arbre a;
  fs::create_directory_symlink(a.jeu / "Data", a.tmp / "lien-data");
  fs::create_directory_symlink(a.tmp / "Jeux", a.tmp / "lien-jeux");
  verifier({
      {a.jeu, a.jeu, Parente::Meme},
      {a.jeu.string() + "/", a.jeu, Parente::Meme},
      {a.jeu / "Data" / "Absent" / "Cloudmere", a.jeu, Parente::Dedans},
      {a.tmp / "Jeux", a.jeu, Parente::Contient},
      {a.tmp / "Jeux" / "Cloudmere2", a.jeu, Parente::Aucune},
      {a.tmp / "Ailleurs" / "Cloudmere", a.jeu, Parente::Aucune},
      {a.tmp / "lien-data" / "Cloudmere", a.jeu, Parente::Dedans},
      {a.tmp / "lien-jeux" / "Cloudmere", a.jeu, Parente::Meme},
      {a.tmp / "lien-jeux", a.jeu, Parente::Contient},
      {a.tmp / "lien-jeux" / "Cloudmere" / "Data" / "Sous", a.jeu, Parente::Dedans},
      {"relatif", a.jeu, Parente::Aucune},
  });
}

// A bind mount reaches a folder by another path whose parents are not the
// folder's: only the folders' identities tell.
TEST(SituerDossier, ParUnMontageLie) {
  Arbre a;
  fs::create_directories(a.tmp / "vue-data");
  fs::create_directories(a.tmp / "vue-jeu");
  fs::create_directories(a.tmp / "Dest" / "Cloudmere" / "sous" / "Cloudmere");
  fs::create_directories(a.tmp / "vue-dest");
  // Declared after `a`, so the mounts are destroyed before the temporary folder they sit in.
  std::vector<test::MontageLie> montages;
  for (const auto& [source, cible] :
       {std::pair{a.jeu / "Data", a.tmp / "vue-data"}, std::pair{a.jeu, a.tmp / "vue-jeu"},
        std::pair{a.tmp / "Dest" / "Cloudmere" / "sous", a.tmp / "vue-dest"}}) {
    auto montage = test::MontageLie::creer(a.tmp, source, cible);
    if (!montage) GTEST_SKIP() << montage.error();
    montages.push_back(std::move(*montage));
  }
  // The same folder as Dest/Cloudmere/sous/Cloudmere, seen through the mount: Dest/Cloudmere
  // contains it although the two paths part at tmp.
  const fs::path jeu_vu = a.tmp / "vue-dest" / "Cloudmere";
  verifier({
      {a.tmp / "vue-data", a.jeu, Parente::Dedans},
      {a.tmp / "vue-data" / "Cloudmere", a.jeu, Parente::Dedans},
      {a.tmp / "vue-data" / "Sous", a.jeu, Parente::Dedans},
      {a.tmp / "vue-jeu", a.jeu, Parente::Meme},
      {a.tmp / "vue-jeu" / "Data" / "Cloudmere", a.jeu, Parente::Dedans},
      {a.jeu / "Data", a.tmp / "vue-jeu", Parente::Dedans},
      {a.tmp / "Dest" / "Cloudmere", jeu_vu, Parente::Contient},
      {a.tmp / "Dest", jeu_vu, Parente::Contient},
      {a.tmp / "Dest" / "Cloudmere" / "sous" / "Cloudmere", jeu_vu, Parente::Meme},
      {a.tmp / "Ailleurs" / "Cloudmere", a.jeu, Parente::Aucune},
      {a.tmp / "Jeux" / "Cloudmere2", a.tmp / "vue-jeu", Parente::Aucune},
  });
}

TEST(MemeVolume, UnMontageDuMemeSystemeDeFichiersEstUnAutreVolume) {
  Arbre a;
  EXPECT_TRUE(meme_volume(a.tmp / "Ailleurs" / "Cloudmere", a.jeu));
  EXPECT_TRUE(meme_volume(a.tmp / "Absent" / "Encore", a.jeu / "Data"));
  EXPECT_TRUE(meme_volume("relatif", "autre-relatif")) << "neither can be told: the rename decides";
  EXPECT_FALSE(meme_volume("relatif", a.jeu));

  fs::create_directories(a.tmp / "vue");
  auto montage = test::MontageLie::creer(a.tmp, a.tmp / "Ailleurs", a.tmp / "vue");
  if (!montage) GTEST_SKIP() << montage.error();
  // The rename between them fails as between two volumes.
  EXPECT_FALSE(meme_volume(a.tmp / "vue", a.jeu));
  // Ailleurs is the very folder mounted at vue, yet the path taken through the mount counts as
  // another volume.
  EXPECT_FALSE(meme_volume(a.tmp / "vue" / "Cloudmere", a.tmp / "Ailleurs"));
  EXPECT_TRUE(meme_volume(a.tmp / "vue" / "Cloudmere", a.tmp / "vue"));
}

}  // namespace
}  // namespace lanceur
