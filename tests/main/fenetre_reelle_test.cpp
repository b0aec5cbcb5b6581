// The window application for real, on a virtual display: the built program
// fails to start without a display, and a game started from the page
// minimises the window.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "../fenetre/ecran_virtuel.h"
#include "lancement/lancement.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/jeu_temoin.h"
#include "support/processus_test.h"
#include "support/temoin.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;
using test::EcranVirtuel;

TEST(FenetreReelle, WithoutADisplayTheLauncherStopsWith101AndSaysWhy) {
  test::OptionsProcessus options;
  options.environnement = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  options.delai = 30s;
  const auto resultat =
      test::lancer_processus(std::filesystem::path(PROGRAMME_LANCEUR), {"-essai", "--Essai"}, options);
  EXPECT_EQ(resultat.code, 101);
  ASSERT_FALSE(resultat.erreurs.empty());
  EXPECT_TRUE(resultat.erreurs[0].starts_with("le lanceur n'a pas pu démarrer: ")) << resultat.erreurs[0];
  EXPECT_TRUE(resultat.sortie.empty());
}

// The window shell's module is found beside the program and nowhere else:
// a copy of the program in a folder without a working module stops with 101
// before any window, whatever the display.
TEST(FenetreReelle, WithoutItsWindowModuleTheLauncherStopsWith101AndSaysWhy) {
  struct Cas {
    const char* nom;
    std::optional<std::filesystem::path> module;  // copied beside the program as the module
    std::optional<std::string> contenu;           // else written as the module
    const char* raison;
  };
  const Cas cas[] = {
      {"absent", std::nullopt, std::nullopt, "No such file or directory"},
      {"not a library", std::nullopt, "pas une bibliothèque", "lanceur-fenetre.so"},
      {"no entry point", std::filesystem::path(MODULE_SANS_ENTREE), std::nullopt, "lanceur_coquille_fenetre"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    test::DossierTemporaire dossier;
    const auto copie = dossier / "lanceur";
    std::filesystem::copy_file(PROGRAMME_LANCEUR, copie);
    const auto module = dossier / std::filesystem::path(MODULE_FENETRE).filename();
    if (c.module) std::filesystem::copy_file(*c.module, module);
    if (c.contenu) test::ecrire_fichier(module, *c.contenu);
    test::OptionsProcessus options;
    options.delai = 30s;
    // The module beside the build's own program is not looked for from the
    // working folder or the environment.
    options.dossier_courant = std::filesystem::path(MODULE_FENETRE).parent_path();
    options.environnement = {{"LD_LIBRARY_PATH", options.dossier_courant.string()}};
    const auto resultat = test::lancer_processus(copie, {}, options);
    EXPECT_EQ(resultat.code, 101);
    ASSERT_EQ(resultat.erreurs.size(), 1u);
    EXPECT_TRUE(resultat.erreurs[0].starts_with(
        "le lanceur n'a pas pu démarrer: the window module can't be loaded ("))
        << resultat.erreurs[0];
    EXPECT_NE(resultat.erreurs[0].find(c.raison), std::string::npos) << resultat.erreurs[0];
    EXPECT_TRUE(resultat.sortie.empty());
  }
}

TEST(FenetreReelle, AGameStartedFromThePageMinimisesTheWindowAndClosingItEndsWith0) {
  if (!EcranVirtuel::affichage()) GTEST_SKIP() << "no virtual display: " << EcranVirtuel::raison();
  test::DossierTemporaire racine;
  const auto twm = EcranVirtuel::gestionnaire_fenetres(racine.chemin());
  if (!twm) GTEST_SKIP() << "no window manager (twm) to show the minimised state";

  const auto jeu = racine / "donnees" / "com.cloudmere.lanceur" / "jeu";
  for (const auto nom : BIBLIOTHEQUES_RUNTIME)
    test::ecrire_fichier(racine / "Windows" / "System32" / nom, "");
  test::OptionsProcessus options;
  options.environnement = EcranVirtuel::environnement(racine.chemin());
  options.environnement["SystemRoot"] = (racine / "Windows").string();
  test::ProcessusTest lanceur(PROGRAMME_FENETRE_ESSAI, {}, options);

  // The page asks for the game until it is installed.
  std::optional<std::string> id;
  test::attendre_que([&] { return (id = EcranVirtuel::chercher_fenetre("Cloudmere")).has_value(); }, 30s);
  ASSERT_TRUE(id);
  EXPECT_EQ(test::etat_wm(*id), "Normal");
  const auto programme = test::installer_jeu_temoin(jeu);
  ASSERT_TRUE(test::attendre_journaux(programme, 1, 30s));
  EXPECT_EQ(test::lire_journaux(programme).at(0).dossier, jeu.string());
  EXPECT_TRUE(test::attendre_que([&] { return test::etat_wm(*id) == "Iconic"; }, 10s)) << test::etat_wm(*id);

  // The game shares the launcher's output: it ends first, so the launcher's
  // end is seen as soon as it comes.
  test::finir_temoins(programme);
  EXPECT_EQ(EcranVirtuel::outil(FERMER_FENETRE, {*id}).code, 0);
  const auto fin = lanceur.attendre(30s);
  EXPECT_EQ(fin.code, 0);
}

}  // namespace
}  // namespace lanceur
