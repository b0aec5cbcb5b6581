// The commands over the window shell's own handle, with a shell core that
// records what the commands ask of the window instead of showing one.
#include "main/hote_fenetre.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fenetre/application.h"
#include "fenetre/etats.h"
#include "main/hote/hote.h"
#include "main/services/langue.h"
#include "support/dossier_temporaire.h"
#include "support/hote_test.h"
#include "support/repondeur_test.h"

namespace lanceur {
namespace {

// Drives the commands through gerer_invocation and HoteFenetre over a shell core that needs no
// display. The fixture gives each invocation a channel that fills a shared Reponse; a test reads
// the answer's text first, then what the core recorded. Tests steer the core by setting `ouverte`
// and `choix` before sending a command. ANGLAIS is shared by the tests, so those that change it
// set it back to true.
class NoyauTest : public NoyauApplication {
 public:
  explicit NoyauTest(std::filesystem::path donnees) {
    // Both states must be registered before a command or HoteFenetre asks for them with obtenir.
    etats_.enregistrer<EnCours>();
    etats_.enregistrer<JeuLance>();
    resolveur_.regler(std::move(donnees));
  }
  const EtatsPartages& etats() const override { return etats_; }
  const ResolveurChemins& chemins() const override { return resolveur_; }
  void emettre(std::string_view evenement, std::string_view charge) override {
    const std::lock_guard verrou(verrou_);
    evenements.emplace_back(evenement, charge);
  }
  // Only the label "main" can be open, and only while the test leaves `ouverte` true.
  bool fenetre_ouverte(std::string_view label) override { return ouverte && label == "main"; }
  bool minimiser(std::string_view label) override {
    const std::lock_guard verrou(verrou_);
    minimisees.emplace_back(label);
    return true;
  }
  void choisir_dossier(DemandeDossier demande, std::function<void(ChoixDossier)> rappel) override {
    {
      // The inner block releases the lock before the callback runs; a callback that led back to
      // emettre or minimiser would otherwise deadlock on this non-recursive mutex.
      const std::lock_guard verrou(verrou_);
      demandes.push_back(demande);
    }
    // Answers at once on the calling thread with the choice set by the test. An empty choice
    // reaches the page as null.
    rappel(choix);
  }
  bool demander_sortie(int code) override {
    sorties.push_back(code);
    return true;
  }
  void nettoyer_avant_sortie() override {}

  bool ouverte = true;
  ChoixDossier choix;
  std::mutex verrou_;
  std::vector<std::pair<std::string, std::string>> evenements;
  std::vector<std::string> minimisees;
  std::vector<DemandeDossier> demandes;
  std::vector<int> sorties;

 private:
  EtatsPartages etats_;
  test::ResolveurTest resolveur_;
};

// The channel is handed over with unique ownership, while the Reponse is shared, so the test can
// still read the answer after the channel is gone.
class CanalTest : public Repondeur::Canal {
 public:
  explicit CanalTest(std::shared_ptr<test::Reponse> reponse) : reponse_(std::move(reponse)) {}
  void envoyer(bool succes, std::string texte) override { reponse_->remplir(succes, std::move(texte)); }

 private:
  std::shared_ptr<test::Reponse> reponse_;
};

class HoteFenetreTest : public ::testing::Test {
 protected:
  // Hands the invocation over as the shell does; an unknown name is
  // rejected by the shell with its own text.
  std::shared_ptr<test::Reponse> invoquer(std::string commande, std::string arguments = "null") {
    auto reponse = std::make_shared<test::Reponse>();
    Repondeur repondeur(std::make_unique<CanalTest>(reponse));
    // The name is copied while the arguments are moved, because the rejection below still needs
    // it.
    const bool prise =
        gerer_invocation(Invocation{commande, std::move(arguments), repondeur, Application(noyau_)});
    if (!prise) repondeur.echouer("Command " + commande + " not found");
    return reponse;
  }

  test::DossierTemporaire racine_;
  std::shared_ptr<NoyauTest> noyau_ = std::make_shared<NoyauTest>(racine_ / "donnees");
};

TEST_F(HoteFenetreTest, UnknownNamesAreLeftToTheShellAndKnownOnesAnswerThroughIt) {
  // Names are case-sensitive: `etat` is a command, "Etat" is not.
  EXPECT_EQ(invoquer("Etat")->texte(), "erreur Command Etat not found");
  EXPECT_EQ(invoquer("regler_langue", R"({"anglais":false})")->texte(), "ok null");
  EXPECT_FALSE(ANGLAIS);
  // The refusal is in French because the language was switched just before, so the order of these
  // calls matters.
  EXPECT_EQ(invoquer("lancer")->texte(), "erreur le jeu n'est pas installé");
  ANGLAIS = true;
  EXPECT_EQ(invoquer("regler_dossier", "{}")->texte(), "ok null");
  // The busy flag must be down again once the answer has arrived.
  EXPECT_FALSE(noyau_->etats().obtenir<EnCours>().drapeau);
}

TEST_F(HoteFenetreTest, TheFolderPickerIsOwnedByTheMainWindowWhenItIsOpen) {
  noyau_->choix = racine_ / "choisi";
  EXPECT_EQ(invoquer("choisir_dossier", R"({"titre":"Où ?"})")->texte(),
            "ok \"" + (racine_ / "choisi").string() + "\"");
  noyau_->ouverte = false;
  noyau_->choix.reset();
  EXPECT_EQ(invoquer("choisir_dossier", R"({"titre":"t"})")->texte(), "ok null");
  ASSERT_EQ(noyau_->demandes.size(), 2u);
  EXPECT_EQ(noyau_->demandes[0].titre, "Où ?");
  EXPECT_EQ(noyau_->demandes[0].proprietaire, "main");
  // The picker starts in the parent of the data folder, since the core was given racine_ /
  // "donnees".
  EXPECT_EQ(noyau_->demandes[0].depart, racine_.chemin());
  // A closed window leaves the picker without an owner instead of naming a window that isn't
  // there.
  EXPECT_EQ(noyau_->demandes[1].proprietaire, std::nullopt);
}

TEST_F(HoteFenetreTest, TheFolderPickersButtonsSpeakTheLaunchersLanguage) {
  for (const bool anglais : {true, false}) {
    ANGLAIS = anglais;
    EXPECT_EQ(invoquer("choisir_dossier", R"({"titre":"t"})")->texte(), "ok null");
    ASSERT_FALSE(noyau_->demandes.empty());
    // Taken anew in each round, because the next push_back may move the vector's elements.
    const DemandeDossier& demande = noyau_->demandes.back();
    EXPECT_EQ(demande.accepter, anglais ? "_Choose" : "_Choisir");
    EXPECT_EQ(demande.annuler, anglais ? "_Cancel" : "_Annuler");
  }
  ANGLAIS = true;
}

TEST_F(HoteFenetreTest, TheHostReachesTheShellsStatesEventsWindowAndExit) {
  HoteFenetre hote{Application(noyau_)};
  // Addresses are compared, not values: a host with its own copy of the flag or the record would
  // not see what the shell's other users change.
  EXPECT_EQ(&hote.en_cours(), &noyau_->etats().obtenir<EnCours>().drapeau);
  EXPECT_EQ(&hote.jeu_lance(), &noyau_->etats().obtenir<JeuLance>());
  EXPECT_TRUE(hote.emettre("progression", R"({"etape":"fini","fait":1,"total":1})"));
  EXPECT_EQ(noyau_->evenements.at(0).second, R"({"etape":"fini","fait":1,"total":1})");
  const auto fenetre = fenetre_principale(hote);
  ASSERT_NE(fenetre, nullptr);
  EXPECT_TRUE(fenetre->minimiser());
  EXPECT_EQ(noyau_->minimisees, std::vector<std::string>{"main"});
  EXPECT_TRUE(hote.demander_sortie(0));
  EXPECT_EQ(noyau_->sorties, std::vector<int>{0});
  noyau_->ouverte = false;
  // The window is looked up again at each call, so closing it shows at once.
  EXPECT_EQ(fenetre_principale(hote), nullptr);
}

}  // namespace
}  // namespace lanceur
