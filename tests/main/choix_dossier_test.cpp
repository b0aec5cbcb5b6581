/*
 * Sends the choisir_dossier command as the interface would and checks both the dialog request that
 * reaches the host and the text that comes back. The test host shows nothing: it stores each
 * request in `demandes` and answers with `choix_dossier`, or with no choice if that is unset.
 * Answers read "ok" followed by JSON, or "erreur" followed by the message.
 */
#include "main/choix_dossier.h"

#include <gtest/gtest.h>

#include <memory>

#include "dossiers/contexte.h"
#include "support/dossier_temporaire.h"
#include "support/hote_test.h"
#include "support/repondeur_test.h"

namespace lanceur {
namespace {

using test::DossierTemporaire;
using test::envoyer;
using test::HoteTest;

TEST(ChoixDossier, OpensOnTheNearestExistingFolderAboveTheGameFolderOwnedByTheWindow) {
  DossierTemporaire racine;
  struct Cas {
    const char* nom;
    std::filesystem::path donnees;
    bool creer_donnees;
    bool creer_jeu;
    std::filesystem::path depart;
  };
  // The search starts above the game folder, so an existing "jeu" changes nothing in the second
  // case. In the third, neither "donnees" nor "absent" exists and the search climbs two levels to
  // the temporary root.
  for (const Cas& cas :
       {Cas{"default folder", racine / "donnees", true, false, racine / "donnees"},
        Cas{"the game folder exists", racine / "d2", true, true, racine / "d2"},
        Cas{"its parent is gone", racine / "absent" / "donnees", false, false, racine.chemin()}}) {
    SCOPED_TRACE(cas.nom);
    if (cas.creer_donnees) std::filesystem::create_directories(cas.donnees);
    if (cas.creer_jeu) std::filesystem::create_directories(cas.donnees / "jeu");
    auto application = std::make_shared<HoteTest>(cas.donnees);
    // No choice is set on the host, which amounts to a cancelled dialog: the answer is null, not
    // an error.
    EXPECT_EQ(envoyer(application, "choisir_dossier", R"({"titre":"Où mettre le jeu ?"})")->texte(),
              "ok null");
    ASSERT_EQ(application->demandes.size(), 1u);
    const DemandeChoixDossier& demande = application->demandes[0];
    EXPECT_EQ(demande.titre, "Où mettre le jeu ?");
    EXPECT_EQ(demande.depart, cas.depart);
    EXPECT_EQ(demande.proprietaire, application->principale);
  }
}

TEST(ChoixDossier, NoExistingAncestorLeavesTheStartToTheSystemAndNoWindowMeansNoOwner) {
  // Being relative and absent, this path has no existing ancestor, so the request carries no
  // starting folder at all.
  auto application = std::make_shared<HoteTest>(std::filesystem::path("absent-nulle-part") / "donnees");
  application->principale = nullptr;
  EXPECT_EQ(envoyer(application, "choisir_dossier", R"({"titre":"t"})")->texte(), "ok null");
  ASSERT_EQ(application->demandes.size(), 1u);
  EXPECT_EQ(application->demandes[0].depart, std::nullopt);
  EXPECT_EQ(application->demandes[0].proprietaire, nullptr);
}

TEST(ChoixDossier, TheChoiceComesBackAsTextWithInvalidBytesReplaced) {
  DossierTemporaire racine;
  auto application = std::make_shared<HoteTest>(racine / "donnees");
  application->choix_dossier = std::filesystem::path("/mnt/Jeux \"rapides\"");
  EXPECT_EQ(envoyer(application, "choisir_dossier", R"({"titre":"t"})")->texte(),
            R"(ok "/mnt/Jeux \"rapides\"")");
  // The literal is cut in two because "b" is a hexadecimal digit and would otherwise be read as
  // part of the \xff escape. The lone byte comes back as one U+FFFD, and the final slash is kept.
  application->choix_dossier = std::filesystem::path(
      "/mnt/a\xff"
      "b/");
  EXPECT_EQ(envoyer(application, "choisir_dossier", R"({"titre":"t"})")->texte(), "ok \"/mnt/a\uFFFDb/\"");
}

TEST(ChoixDossier, OnlyTheContextErrorIsAnErrorAndNoDialogOpensThen) {
  // A host built without a data folder makes the context fail to load, which happens before any
  // dialog is requested.
  auto application = std::make_shared<HoteTest>();
  const auto attendu = charger_contexte_application(application->dossier_donnees_application());
  ASSERT_FALSE(attendu);
  EXPECT_EQ(envoyer(application, "choisir_dossier", R"({"titre":"t"})")->texte(),
            "erreur " + attendu.error());
  EXPECT_TRUE(application->demandes.empty());
}

TEST(ChoixDossier, AnOpenDialogBlocksOnlyItsOwnCommand) {
  DossierTemporaire racine;
  auto application = std::make_shared<HoteTest>(racine / "donnees");
  application->dialogue_bloque = true;
  application->choix_dossier = racine / "choisi";
  const auto choix = envoyer(application, "choisir_dossier", R"({"titre":"t"})");
  // Waits until the dialog is really open; otherwise the commands below could be answered before
  // it and prove nothing.
  ASSERT_TRUE(application->attendre_demande());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(envoyer(application, "lancer")->texte(), "erreur the game isn't installed");
    EXPECT_EQ(envoyer(application, "regler_dossier", "{}")->texte(), "ok null");
  }
  EXPECT_FALSE(choix->arrivee());
  // The answer to the first command can only arrive after this, so its text is read afterwards.
  application->liberer_dialogue();
  EXPECT_EQ(choix->texte(), "ok \"" + (racine / "choisi").string() + "\"");
}

}  // namespace
}  // namespace lanceur
