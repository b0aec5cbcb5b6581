// The launcher for real, end to end: a small game published on the test game
// server, the demonstration build of the launcher shown on a virtual display
// against it, the page's start-up requests seen by the server, a real click
// on the main button, the game installed in the launcher's data folder, and
// the language chosen on the page kept across a restart. The page's controls
// are found on screenshots by their colours (style.css); screenshots of every
// stage are kept under test-artefacts/bout-en-bout.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "../fenetre/ecran_virtuel.h"
#include "capture.h"
#include "publication/publication.h"
#include "serveur/serveur_jeu_test.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/processus_test.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;
using test::EcranVirtuel;
using test::Image;
using test::Pixel;
using test::Zone;
namespace fs = std::filesystem;

// The page's main button as the style sheet paints it: red when it offers an
// action, red at 55 % opacity over the white bar when disabled, green for
// "Play".
enum class Bouton { inconnu, actif, inactif, jouer };

bool rouge(Pixel p) { return p.r > 170 && p.g < 110 && p.b < 90; }
bool rouge_pale(Pixel p) { return p.r > 200 && p.g > 125 && p.g < 170 && p.b > 110 && p.b < 155; }
bool vert(Pixel p) { return p.g > 95 && p.g > p.r + 50 && p.g > p.b + 25; }
// The pressed language button has the ink colour as its background.
bool encre(Pixel p) { return p.r < 45 && p.g < 55 && p.b < 65; }
// The gauge's fill runs from the sun's yellow to red.
bool jauge(Pixel p) { return p.r > 200 && p.g > 120 && p.g < 200 && p.b < 110; }

// The bottom bar's right end holds the main button; the language buttons
// and Tools sit just left of it; the state text and the gauge are on the left.
Zone zone_bouton(const Image& i) { return {i.largeur - 330, i.hauteur - 200, i.largeur, i.hauteur}; }
Zone zone_langues(const Image& i) { return {i.largeur - 560, i.hauteur - 200, i.largeur - 225, i.hauteur}; }
Zone zone_etat(const Image& i) { return {0, i.hauteur - 200, i.largeur - 560, i.hauteur}; }

struct Lecture {
  Bouton bouton = Bouton::inconnu;
  Zone boite_bouton;
  std::optional<Zone> langue_choisie;  // the pressed language button
  bool jauge_remplie = false;
};

Lecture lire_page(const Image& image) {
  constexpr int SURFACE_BOUTON = 3000;  // the button is 190 by 53 pixels at least
  Lecture lecture;
  const std::pair<Bouton, bool (*)(Pixel)> etats[] = {
      {Bouton::actif, rouge}, {Bouton::inactif, rouge_pale}, {Bouton::jouer, vert}};
  for (const auto& [etat, couleur] : etats) {
    const auto tache = test::chercher_couleur(image, zone_bouton(image), couleur);
    if (tache.pixels >= SURFACE_BOUTON) {
      lecture.bouton = etat;
      lecture.boite_bouton = tache.boite;
    }
  }
  const auto langue = test::chercher_couleur(image, zone_langues(image), encre);
  if (langue.pixels > 400 && langue.boite.largeur() < 90 && langue.boite.hauteur() < 70)
    lecture.langue_choisie = langue.boite;
  lecture.jauge_remplie = test::chercher_couleur(image, zone_etat(image), jauge).pixels > 20;
  return lecture;
}

std::string nom(Bouton b) {
  switch (b) {
    case Bouton::actif: return "enabled";
    case Bouton::inactif: return "disabled";
    case Bouton::jouer: return "Play";
    default: return "not found";
  }
}

std::string decrire(const std::optional<Zone>& z) {
  if (!z) return "none";
  return std::to_string(z->x0) + "," + std::to_string(z->y0) + " to " + std::to_string(z->x1) + "," +
         std::to_string(z->y1);
}

std::ostream& operator<<(std::ostream& flux, const Lecture& l) {
  return flux << "main button " << nom(l.bouton) << " at " << decrire(l.boite_bouton)
              << ", language pressed at " << decrire(l.langue_choisie) << ", gauge "
              << (l.jauge_remplie ? "filled" : "empty");
}

std::string octets_pseudo_aleatoires(std::size_t taille) {
  std::mt19937 generateur(20261221);
  std::string octets(taille, '\0');
  for (char& c : octets) c = static_cast<char>(generateur() & 0xFF);
  return octets;
}

class BoutEnBout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EcranVirtuel::affichage()) GTEST_SKIP() << "no virtual display: " << EcranVirtuel::raison();
    if (!fs::exists(CHEMIN_IMPORT)) GTEST_SKIP() << "ImageMagick's import is not installed";
    twm_ = EcranVirtuel::gestionnaire_fenetres(racine_.chemin());
    fs::remove_all(ARTEFACTS);
    fs::create_directories(ARTEFACTS);
  }

  // What is left of the whole test's minute.
  std::chrono::milliseconds reste() const {
    const auto r =
        std::chrono::duration_cast<std::chrono::milliseconds>(fin_ - std::chrono::steady_clock::now());
    return std::max(r, 0ms);
  }

  std::map<std::string, std::optional<std::string>> environnement() const {
    auto env = EcranVirtuel::environnement(racine_.chemin());
    env["HOME"] = (racine_ / "maison").string();
    env["XDG_RUNTIME_DIR"] = (racine_ / "execution").string();
    return env;
  }

  std::unique_ptr<test::ProcessusTest> demarrer_lanceur() {
    fs::create_directories(racine_ / "maison");
    fs::create_directories(racine_ / "execution");
    fs::permissions(racine_ / "execution", fs::perms::owner_all);
    test::OptionsProcessus options;
    options.environnement = environnement();
    options.delai = 2min;
    return std::make_unique<test::ProcessusTest>(PROGRAMME_LANCEUR_DEMO, std::vector<std::string>{}, options);
  }

  std::optional<std::string> chercher_fenetre() {
    std::optional<std::string> id;
    test::attendre_que([&] { return (id = EcranVirtuel::chercher_fenetre("Cloudmere")).has_value(); },
                       reste());
    return id;
  }

  // Screenshots until `voulu` holds on what they show, within the minute;
  // the last reading.
  Lecture attendre_page(const std::string& id, const std::function<bool(const Lecture&)>& voulu) {
    Lecture lecture;
    test::attendre_que(
        [&] {
          const auto image = test::capturer_fenetre(id, racine_ / "capture.ppm");
          if (!image) return false;
          lecture = lire_page(*image);
          return voulu(lecture);
        },
        reste());
    return lecture;
  }

  // A real click at a point of the window, then the pointer moved away so
  // that no hover or tooltip changes the next screenshots.
  bool cliquer(const std::string& id, int x, int y) {
    return EcranVirtuel::outil(CHEMIN_XDOTOOL,
                               {"mousemove", "--window", id, std::to_string(x), std::to_string(y), "click",
                                "1", "mousemove", "--window", id, "200", "460"})
               .code == 0;
  }

  bool garder(const std::string& id, const std::string& nom) {
    return test::garder_capture(id, fs::path(ARTEFACTS) / nom);
  }

  void fermer(const std::string& id, test::ProcessusTest& lanceur) {
    EXPECT_EQ(EcranVirtuel::outil(FERMER_FENETRE, {id}).code, 0);
    const auto fin = lanceur.attendre(std::max(reste(), 5000ms));
    EXPECT_EQ(fin.code, 0) << (fin.erreurs.empty() ? "" : fin.erreurs.back());
  }

  test::DossierTemporaire racine_{"lanceur-bout-en-bout"};
  std::unique_ptr<test::ProcessusTest> twm_;
  const std::chrono::steady_clock::time_point fin_ = std::chrono::steady_clock::now() + 60s;
};

TEST_F(BoutEnBout, InstallFromTheWindowWithARealClickThenTheChosenLanguageSurvivesARestart) {
  // The game: its program, a few megabytes of data cut in a dozen pieces.
  const std::map<std::string, std::string> fichiers = {
      {"Cloudmere.exe", "#!/bin/sh\necho Cloudmere\n"},
      {"donnees/monde.pak", octets_pseudo_aleatoires(3'000'000)},
      {"lisez-moi.txt", "Welcome to Cloudmere.\n"}};
  for (const auto& [chemin, contenu] : fichiers) test::ecrire_fichier(racine_ / "source" / chemin, contenu);
  const fs::path arbre = racine_ / "serveur";
  OptionsPublication publication;
  publication.version = "1.0";
  publication.tailles = {64 * 1024, 256 * 1024, 1024 * 1024};
  const auto publie = publier(racine_ / "source", arbre, publication);
  ASSERT_TRUE(publie) << publie.error();
  test::ecrire_fichier(
      arbre / "nouvelles.json",
      R"([{"date":"2026-12-21","version":"1.0",)"
      R"("en":{"titre":"Cloudmere 1.0","nouveau":["The world is open."],"ameliore":[],"corrige":[]},)"
      R"("fr":{"titre":"Cloudmere 1.0","nouveau":["Le monde est ouvert."],"ameliore":[],"corrige":[]}}])");
  const auto maintenant =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  test::ecrire_fichier(arbre / "serveur.json", R"({"maj":)" + std::to_string(maintenant) +
                                                   R"(,"joueurs":3,"joueurs_max":64,"version":"1.0"})");

  OptionsServeur options;
  options.port = PORT_DEMO;
  auto serveur = ServeurJeuTest::demarrer(arbre, options);
  ASSERT_TRUE(serveur) << "the end-to-end test's port " << PORT_DEMO << " can't be used: " << serveur.error();
  // Pieces trickle, so the download lasts long enough to be seen.
  Panne filet;
  filet.filet = 32 * 1024;
  filet.pause_filet = 150ms;
  (*serveur)->regler_panne("morceaux/*", filet);
  const auto pieces = [&] {
    int n = 0;
    for (const auto& r : (*serveur)->journal()) n += r.chemin.starts_with("morceaux/");
    return n;
  };

  auto lanceur = demarrer_lanceur();
  // The page's start-up: the state query fetches the version record and the
  // manifest; news, server status and launcher version go at once.
  for (const std::string& chemin :
       std::vector<std::string>{"version.json", publie->version.manifeste, "nouvelles.json", "serveur.json",
                                "lanceur/version.json"})
    EXPECT_TRUE((*serveur)->attendre_requetes(chemin, 1, reste())) << chemin << " was never asked for";
  const auto id = chercher_fenetre();
  ASSERT_TRUE(id) << "the window \"Cloudmere\" never showed";

  const Lecture depart = attendre_page(*id, [](const Lecture& l) { return l.bouton == Bouton::actif; });
  garder(*id, "1-depart.png");
  ASSERT_EQ(depart.bouton, Bouton::actif) << "the main button never offered the install: " << depart;
  EXPECT_EQ(pieces(), 0) << "nothing is downloaded before the click";
  ASSERT_TRUE(depart.langue_choisie) << "the pressed language button was not found";

  ASSERT_TRUE(cliquer(*id, depart.boite_bouton.centre_x(), depart.boite_bouton.centre_y()));
  const Lecture pendant = attendre_page(*id, [](const Lecture& l) {
    return (l.bouton == Bouton::inactif && l.jauge_remplie) || l.bouton == Bouton::jouer;
  });
  garder(*id, "2-installation.png");
  EXPECT_EQ(pendant.bouton, Bouton::inactif) << "the install went by without a disabled button; " << pendant;
  EXPECT_TRUE(pendant.jauge_remplie) << "the gauge never filled during the download; " << pendant;
  EXPECT_GT(pieces(), 0);

  const fs::path jeu = racine_ / "donnees" / "com.cloudmere.lanceur" / "jeu";
  EXPECT_TRUE(test::attendre_que([&] { return fs::exists(jeu / "lanceur-version.json"); }, reste()))
      << "the installed copy of the manifest never appeared in " << jeu;
  // "The game is ready." comes with the green "Play" once the refreshed state
  // is installed and up to date.
  const Lecture pret = attendre_page(*id, [](const Lecture& l) { return l.bouton == Bouton::jouer; });
  garder(*id, "3-pret.png");
  EXPECT_EQ(pret.bouton, Bouton::jouer) << pret;
  for (const auto& [chemin, contenu] : fichiers)
    EXPECT_TRUE(test::lire_fichier(jeu / chemin) == contenu) << chemin << " differs from the published file";
  EXPECT_NE(fs::status(jeu / "Cloudmere.exe").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(pieces(), static_cast<int>(publie->morceaux_ecrits));

  // French, then a restart: the page's storage keeps the choice.
  ASSERT_TRUE(pret.langue_choisie);
  const Zone anglais = *pret.langue_choisie;
  ASSERT_TRUE(cliquer(*id, anglais.x1 + anglais.largeur() / 2 + 2, anglais.centre_y()));
  const auto a_droite = [&](const Lecture& l) {
    return l.langue_choisie && l.langue_choisie->x0 > anglais.x0 + anglais.largeur() / 2;
  };
  const Lecture francais = attendre_page(*id, a_droite);
  garder(*id, "4-francais.png");
  EXPECT_TRUE(a_droite(francais)) << "the French button never showed pressed; English was at "
                                  << decrire(anglais) << "; " << francais;
  fermer(*id, *lanceur);

  lanceur = demarrer_lanceur();
  const auto id_suivant = chercher_fenetre();
  ASSERT_TRUE(id_suivant) << "the window did not come back";
  const Lecture reprise =
      attendre_page(*id_suivant, [&](const Lecture& l) { return l.bouton == Bouton::jouer && a_droite(l); });
  garder(*id_suivant, "5-redemarrage.png");
  EXPECT_EQ(reprise.bouton, Bouton::jouer) << reprise;
  EXPECT_TRUE(a_droite(reprise)) << "the language went back to English after the restart; " << reprise;
  fermer(*id_suivant, *lanceur);
}

}  // namespace
}  // namespace lanceur
