/*
 * Checks the two walks over a game folder: the one that adds up file sizes and the one that lists
 * the files to copy. Both must leave links alone, since following them would count or copy data
 * from outside the game. The list also leaves out the launcher's own working entries, but only at
 * the top of the folder.
 */
#include "dossiers/parcours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "dossiers/contexte.h"
#include "support/dossier_temporaire.h"

namespace lanceur {

// Must sit directly in lanceur, beside the type: the lookup the test library uses would not find
// it in the unnamed namespace below.
void PrintTo(const FichierACopier& fichier, std::ostream* sortie) {
  *sortie << fichier.relatif << " (" << fichier.taille << ")";
}

namespace {

namespace fs = std::filesystem;

TEST(TailleDossier, SommeDesContenusSansSuivreLesLiens) {
  test::DossierTemporaire racine;
  const fs::path jeu = racine / "Cloudmere";
  test::ecrire_fichier(jeu / "a.pak", std::string(1000, 'a'));
  test::ecrire_fichier(jeu / "Data" / "Maps" / "b.map", std::string(234, 'b'));
  fs::create_directories(jeu / "Vide");
  test::ecrire_fichier(racine / "Grand" / "gros.bin", std::string(50'000, 'g'));
  fs::create_directory_symlink(racine / "Grand", jeu / "lien-dossier");
  fs::create_symlink(racine / "Grand" / "gros.bin", jeu / "lien-fichier");

  // 1000 + 234 bytes; following either link would add 50,000. A missing path and a path to a file
  // both give 0 rather than an error.
  EXPECT_EQ(taille_dossier(jeu), 1234u);
  EXPECT_EQ(taille_dossier(racine / "absent"), 0u);
  EXPECT_EQ(taille_dossier(jeu / "a.pak"), 0u);
}

TEST(ListerFichiers, CacheEtCopieEnCoursDuHautSeulementEtLiensIgnores) {
  test::DossierTemporaire racine;
  const fs::path jeu = racine / "Cloudmere";
  test::ecrire_fichier(jeu / NOM_TELECHARGEMENT / "ab" / "piece", "piece");
  test::ecrire_fichier(jeu / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  // The same two names one level down are ordinary game files, so they must appear in the list.
  test::ecrire_fichier(jeu / "Data" / NOM_TELECHARGEMENT / "y", "yy");
  test::ecrire_fichier(jeu / "Data" / NOM_COPIE_EN_COURS, "z");
  test::ecrire_fichier(jeu / NOM_MARQUEUR, TEXTE_MARQUEUR);
  test::ecrire_fichier(jeu / NOM_MANIFESTE_LOCAL, "{}");
  test::ecrire_fichier(racine / "ailleurs" / "secret", "s");
  fs::create_directory_symlink(racine / "ailleurs", jeu / "Data" / "lien");
  fs::create_symlink(racine / "ailleurs" / "secret", jeu / "lien-fichier");

  std::vector<FichierACopier> liste;
  ASSERT_TRUE(lister_fichiers(jeu, jeu, liste));
  // Directory order is not specified, so the list is sorted by path before it is compared with one
  // written in that order.
  std::ranges::sort(liste, {}, [](const FichierACopier& f) { return f.relatif; });
  const std::vector<FichierACopier> attendu{
      {fs::path("Data") / NOM_COPIE_EN_COURS, 1},
      {fs::path("Data") / NOM_TELECHARGEMENT / "y", 2},
      {fs::path(NOM_MARQUEUR), TEXTE_MARQUEUR.size()},
      {fs::path(NOM_MANIFESTE_LOCAL), 2},
  };
  EXPECT_EQ(liste, attendu);
}

TEST(ListerFichiers, DossierIllisibleDonneLeMessage) {
  test::DossierTemporaire racine;
  test::ecrire_fichier(racine / "fichier", "x");
  std::vector<FichierACopier> liste;
  for (const fs::path& chemin : {racine / "absent", racine / "fichier"}) {
    const auto resultat = lister_fichiers(chemin, chemin, liste);
    ASSERT_FALSE(resultat) << chemin;
    EXPECT_TRUE(resultat.error().starts_with("the game folder can't be read (")) << resultat.error();
    EXPECT_NE(resultat.error().find("(os error "), std::string::npos) << resultat.error();
  }
  // The list is shared by both failing calls, so this shows that neither added an entry before
  // giving up.
  EXPECT_TRUE(liste.empty());
}

}  // namespace
}  // namespace lanceur
