// The news, the multiplayer status and the launcher check through their
// commands, against the test game server.
#include <gtest/gtest.h>

#include <memory>

#include "main/services/version.h"
#include "publication/fichiers_serveur.h"
#include "serveur_commun.h"
#include "support/dossier_temporaire.h"
#include "support/hote_test.h"
#include "support/repondeur_test.h"
#include "support/temoin.h"

namespace lanceur {
namespace {

using test::envoyer;

// Sends three commands and compares each whole answer, after putting the file it depends on into a
// known state in the shared server's folder: written, removed or published.
TEST(CommandesEnLigne, TheNewsTheStatusAndTheLauncherCheckAnswerTheirRecords) {
  auto& serveur = test::serveur_commun();
  test::DossierTemporaire racine;
  auto hote = std::make_shared<test::HoteTest>(racine / "donnees");
  // The keys are unsorted and spaced here but come back sorted and compact, so the command
  // rewrites the JSON instead of passing the text through.
  ASSERT_TRUE(ecrire_nouvelles(serveur.racine(), R"({ "z": 1, "a": [ {"y":2,"b":3} ] })"));
  EXPECT_EQ(envoyer(hote, "nouvelles", "{}")->texte(), R"(ok {"a":[{"b":3,"y":2}],"z":1})");

  // Other tests share this folder and may have left the file; removing an absent one is not an
  // error.
  std::filesystem::remove(serveur.racine() / "serveur.json");
  EXPECT_EQ(envoyer(hote, "serveur_etat")->texte(),
            R"(ok {"en_ligne":false,"joueurs":0,"joueurs_max":0,"version":null,"ecart":null})");

  test::installer_temoin(racine / "Setup.exe");
  // Publishing the running version itself must offer nothing, hence null.
  ASSERT_TRUE(publier_lanceur(serveur.racine(), racine / "Setup.exe", std::string(VERSION_LANCEUR)));
  EXPECT_EQ(envoyer(hote, "lanceur_verifier")->texte(), "ok null");
  const auto publie = publier_lanceur(serveur.racine(), racine / "Setup.exe", "0.5.0");
  ASSERT_TRUE(publie);
  EXPECT_EQ(envoyer(hote, "lanceur_verifier")->texte(),
            R"(ok {"version":"0.5.0","taille":)" + std::to_string(publie->taille) + R"(,"actuelle":")" +
                std::string(VERSION_LANCEUR) + "\"}");
}

}  // namespace
}  // namespace lanceur
