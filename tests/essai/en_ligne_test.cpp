// The rows serveur, lanceur and lanceur-telecharger run by the real program
// against the test game server on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "essai/essai_commun.h"
#include "main/services/empreinte.h"
#include "main/services/version.h"
#include "publication/fichiers_serveur.h"
#include "serveur/serveur_jeu_test.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

// Runs the built program against a local server started anew for each test, and compares the last
// line it prints. SetUp serves the folder `arbre` and puts the server's address into `options`,
// which the tests must hand to each run for the program to reach it. A test changes what the
// program sees by publishing into `arbre` or by setting a fault on the server, then runs the
// command again. The elapsed time varies, so it is checked for its form and removed before the
// comparison.
class EssaiEnLigne : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = ServeurJeuTest::demarrer(arbre.chemin());
    // A fatal failure in SetUp keeps the test body from running, so the tests can use `serveur`
    // without checking it for null.
    ASSERT_TRUE(s.has_value()) << s.error();
    serveur = std::move(*s);
    options.environnement["LANCEUR_SERVEUR"] = serveur->adresse();
  }

  // The last line, with its elapsed-time suffix checked and removed.
  static std::string resultat(const test::ResultatProcessus& r) {
    // ASSERT can't be used in a function that returns a value, so the empty case is reported here
    // and then left by hand, before back() is called on nothing.
    EXPECT_FALSE(r.sortie.empty());
    if (r.sortie.empty()) return {};
    // Matches a final " (0.3 s)" with exactly one decimal. The anchor at the end leaves
    // parentheses earlier in the line alone, as in "(lanceur 0.4.1)".
    static const std::regex duree(R"( \([0-9]+\.[0-9] s\)$)");
    EXPECT_TRUE(std::regex_search(r.sortie.back(), duree)) << r.sortie.back();
    return std::regex_replace(r.sortie.back(), duree, "");
  }

  // Declared before the server, so it is destroyed after it and the served folder outlives the
  // server.
  test::DossierTemporaire arbre{"arbre"};
  test::DossierTemporaire donnees{"donnees"};
  std::unique_ptr<ServeurJeuTest> serveur;
  test::OptionsProcessus options;
};

TEST_F(EssaiEnLigne, ServeurHorsLigneOuEnLigne) {
  // The server is running but no status has been published yet: that counts as offline, with code
  // 0 and not an error.
  auto r = test::essai({donnees.chemin().string(), "serveur"}, options);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(resultat(r), R"(OK {"en_ligne":false,"joueurs":0,"joueurs_max":0,"version":null,"ecart":null})");

  Panne date;
  // A fixed Date header makes the gap independent of the real clock. This date is 1734567890 in
  // Unix time and the status below is stamped 1734567880, hence "ecart":10.
  date.dates = {"Thu, 19 Dec 2024 00:24:50 GMT"};
  serveur->regler_panne("serveur.json", date);
  ASSERT_TRUE(ecrire_statut_multijoueur(arbre.chemin(), {1734567880, 12, 64, "3.1"}).has_value());
  r = test::essai({donnees.chemin().string(), "serveur"}, options);
  EXPECT_EQ(resultat(r), R"(OK {"en_ligne":true,"joueurs":12,"joueurs_max":64,"version":"3.1","ecart":10})");
}

TEST_F(EssaiEnLigne, VerificationEtTelechargementDuLanceur) {
  // Nothing is published yet. The check treats this as a normal answer, while the download below
  // fails with code 1.
  auto r = test::essai({donnees.chemin().string(), "lanceur"}, options);
  EXPECT_EQ(resultat(r), "OK pas de mise à jour (lanceur " + std::string(VERSION_LANCEUR) + ")");
  r = test::essai({donnees.chemin().string(), "lanceur-telecharger", (donnees / "maj").string()}, options);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sortie.back(), "ERREUR pas de mise à jour à télécharger");

  test::DossierTemporaire source;
  const std::string contenu(5000, 'L');
  test::ecrire_fichier(source / "Lanceur-0.4.1.exe", contenu);
  ASSERT_TRUE(publier_lanceur(arbre.chemin(), source / "Lanceur-0.4.1.exe", "0.4.1").has_value());

  // The optional argument replaces the built-in version in the comparison, so the result doesn't
  // depend on the version being built.
  r = test::essai({donnees.chemin().string(), "lanceur", "0.3.9"}, options);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(resultat(r), R"(OK mise à jour disponible {"version":"0.4.1","taille":5000,"actuelle":"0.3.9"})");
  // An equal version is not an update.
  r = test::essai({donnees.chemin().string(), "lanceur", "0.4.1"}, options);
  EXPECT_EQ(resultat(r), "OK pas de mise à jour (lanceur 0.4.1)");

  const auto dossier = donnees / "maj";
  r = test::essai({donnees.chemin().string(), "lanceur-telecharger", dossier.string()}, options);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(resultat(r), "OK vérifié : " + (dossier / "Lanceur-0.4.1.exe").string());
  EXPECT_EQ(test::lire_fichier(dossier / "Lanceur-0.4.1.exe"), contenu);

  // An update is published at this point, so the usage error comes only from the missing folder.
  r = test::essai({donnees.chemin().string(), "lanceur-telecharger"}, options);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sortie.back(), "ERREUR " + std::string(test::USAGE));
}

// The test command line never maps the window toolkit, nor the shell's
// module: the mappings are read while `etat` waits for the server.
TEST_F(EssaiEnLigne, LaLigneDeCommandeNeChargePasLaFenetre) {
  Panne lente;
  // Holds the reply long enough for the mappings to be read while the program is still alive.
  lente.delai_entete = std::chrono::seconds(30);
  serveur->regler_panne("version.json", lente);
  // Started directly, not through essai(), because the test needs the process id while the program
  // runs; "--essai" is therefore given by hand.
  test::ProcessusTest essai(test::PROGRAMME_LANCEUR, {"--essai", donnees.chemin().string(), "etat"}, options);
  // Once the request has arrived, start-up is over and the libraries loaded for it are mapped.
  // Reading earlier could miss some of them.
  ASSERT_TRUE(serveur->attendre_requetes("version.json", 1, std::chrono::seconds(20)));
  std::ifstream projections("/proc/" + std::to_string(essai.pid()) + "/maps");
  ASSERT_TRUE(projections.is_open());
  int lignes = 0;
  for (std::string ligne; std::getline(projections, ligne); ++lignes) {
    // Parts of names, so that they match whatever version suffix follows, as in "libgtk-3.so.0".
    for (const char* interdit : {"libgtk", "libgdk", "libwebkit", "libjavascriptcore", "lanceur-fenetre"})
      EXPECT_EQ(ligne.find(interdit), std::string::npos) << ligne;
  }
  // An empty listing would pass the loop without checking anything.
  EXPECT_GT(lignes, 0);
  serveur->arreter();  // ends the wait: the server is gone
  const auto fin = essai.attendre(std::chrono::seconds(30));
  EXPECT_EQ(fin.code, 0);
}

}  // namespace
}  // namespace lanceur
