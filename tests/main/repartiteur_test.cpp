/*
 * Sends commands by name with raw JSON text to the dispatcher and compares the answer texts, which
 * start with "ok " or "erreur ". A guarded command holds the busy flag while it runs, and the
 * tests check that refused arguments, errors and exceptions all leave it clear. The language is a
 * global flag that commands read when they answer, so the fixture resets it around each test. A
 * fake host supplies the data folder, the game lock and the recorded events.
 */
#include "main/repartiteur.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "dossiers/contexte.h"
#include "dossiers/deplacement.h"
#include "dossiers/effacement.h"
#include "main/corps.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/hote_test.h"
#include "support/repondeur_test.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;
using test::DossierTemporaire;
using test::envoyer;
using test::HoteTest;

// application_ is built from racine_ and not from donnees_, which is declared later and isn't
// initialised yet at that point. The destructor sets English again, so a test that stops halfway
// in French doesn't affect the next one.
class RepartiteurTest : public ::testing::Test {
 protected:
  RepartiteurTest() : application_(std::make_shared<HoteTest>(racine_ / "donnees")) { ANGLAIS = true; }
  ~RepartiteurTest() override { ANGLAIS = true; }

  DossierTemporaire racine_;
  std::shared_ptr<HoteTest> application_;
  std::filesystem::path donnees_ = racine_ / "donnees";
};

TEST_F(RepartiteurTest, TheTableHoldsTheFifteenCommandsAndTheirGuard) {
  std::string gardees;
  std::string fenetre;
  // The names are joined in table order, so a moved, missing or extra flag changes the compared
  // string.
  for (const Commande& commande : COMMANDES) {
    if (commande.gardee) gardees += std::string(commande.nom) + " ";
    if (commande.sur_fenetre) fenetre += std::string(commande.nom) + " ";
  }
  EXPECT_EQ(gardees, "installer regler_dossier deplacer desinstaller lanceur_mettre_a_jour ");
  EXPECT_EQ(fenetre, "regler_langue ouvrir_dossier ");
}

// The call is built by hand because the test needs to look at it afterwards. A refused name must
// leave the responder in place and unused, so that the caller can still answer.
TEST_F(RepartiteurTest, ANameThatIsNotExactlyACommandIsNotFoundAndLeftToTheShell) {
  // Each name is a near miss: other case, a space or newline too many, a hyphen for an underscore,
  // or nothing at all.
  for (const std::string nom : {"Etat", "etat ", " etat", "examiner-deplacement", "", "ETAT", "etat\n"}) {
    SCOPED_TRACE(nom);
    auto reponse = std::make_shared<test::Reponse>();
    AppelCommande invocation{nom, "{}", std::make_unique<test::RepondeurTest>(reponse), application_};
    EXPECT_FALSE(repartir_commande(invocation));
    ASSERT_NE(invocation.repondeur, nullptr);
    EXPECT_EQ(reponse->nombre(), 0);
    EXPECT_EQ(texte_commande_introuvable(nom), "Command " + nom + " not found");
  }
}

TEST_F(RepartiteurTest, ArgumentErrorsNameTheKeyTheCommandAndTheReason) {
  struct Cas {
    const char* commande;
    const char* arguments;
    const char* erreur;
  };
  // Empty text and an array count as a missing key, not as a type error. Keys are case-sensitive,
  // so "Parent" doesn't stand for "parent". Null is refused by deplacer but named as allowed by
  // regler_dossier, whose message says "a string or null".
  const Cas cas[] = {
      {"installer", "{}",
       "invalid args `reparer` for command `installer`: command installer missing required key reparer"},
      {"installer", "[true]",
       "invalid args `reparer` for command `installer`: command installer missing required key reparer"},
      {"installer", "",
       "invalid args `reparer` for command `installer`: command installer missing required key reparer"},
      {"installer", R"({"reparer":"x"})",
       R"(invalid args `reparer` for command `installer`: invalid type: string "x", expected a boolean)"},
      {"installer", R"({"reparer":null})",
       "invalid args `reparer` for command `installer`: invalid type: null, expected a boolean"},
      {"installer", R"({"reparer":1})",
       "invalid args `reparer` for command `installer`: invalid type: integer `1`, expected a boolean"},
      {"regler_langue", R"({"anglais":"fr"})",
       R"(invalid args `anglais` for command `regler_langue`: invalid type: string "fr", expected a boolean)"},
      {"regler_langue", "null",
       "invalid args `anglais` for command `regler_langue`: command regler_langue missing required key "
       "anglais"},
      {"choisir_dossier", R"({"titre":5})",
       "invalid args `titre` for command `choisir_dossier`: invalid type: integer `5`, expected a string"},
      {"choisir_dossier", R"({"titre":[]})",
       "invalid args `titre` for command `choisir_dossier`: invalid type: array, expected a string"},
      {"examiner_deplacement", R"({"Parent":"/x"})",
       "invalid args `parent` for command `examiner_deplacement`: command examiner_deplacement missing "
       "required "
       "key parent"},
      {"deplacer", R"({"parent":true})",
       "invalid args `parent` for command `deplacer`: invalid type: boolean `true`, expected a string"},
      {"deplacer", R"({"parent":null})",
       "invalid args `parent` for command `deplacer`: invalid type: null, expected a string"},
      {"regler_dossier", R"({"parent":5})",
       "invalid args `parent` for command `regler_dossier`: invalid type: integer `5`, expected a string or "
       "null"},
      {"regler_dossier", R"({"parent":{}})",
       "invalid args `parent` for command `regler_dossier`: invalid type: object, expected a string or null"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.commande) + " " + c.arguments);
    EXPECT_EQ(envoyer(application_, c.commande, c.arguments)->texte(), std::string("erreur ") + c.erreur);
    // Several of these commands are guarded, so a refusal must not leave the busy flag set, or
    // later guarded commands would be turned away. The language must not change either.
    EXPECT_FALSE(application_->en_cours());
    EXPECT_TRUE(ANGLAIS);
  }
  // The guarded command sent next runs.
  EXPECT_EQ(envoyer(application_, "regler_dossier", "{}")->texte(), "ok null");
}

TEST_F(RepartiteurTest, TheFolderChoiceTakesAMissingKeyANullOrANonObjectAsTheDefaultFolder) {
  // Even a bare number is accepted here, unlike the required keys of the other commands. Each form
  // must store the default folder, "jeu" inside the data folder.
  for (const std::string arguments : {"{}", R"({"parent":null})", "null", "7", R"({"autre":1})"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(envoyer(application_, "regler_dossier", arguments)->texte(), "ok null");
    EXPECT_EQ(charger_dossiers(donnees_).dossier_jeu, donnees_ / "jeu");
  }
  const auto parent = racine_ / "ailleurs";
  std::filesystem::create_directories(parent);
  // The path is pasted into the JSON without escaping, so it must not contain a quote or a
  // backslash.
  EXPECT_EQ(envoyer(application_, "regler_dossier", R"({"parent":")" + parent.string() + "\"}")->texte(),
            "ok null");
  // The given folder is only the parent; the game's folder is a "Cloudmere" folder inside it.
  EXPECT_EQ(charger_dossiers(donnees_).dossier_jeu, parent / "Cloudmere");
}

TEST_F(RepartiteurTest, TheFolderChoiceAnswersTheResolversOwnTextWhenThereIsNoDataFolder) {
  // The resolver now returns an error, and its text must reach the page with nothing added.
  application_->resolveur_test().regler(echec("unknown path"));
  EXPECT_EQ(envoyer(application_, "regler_dossier", "{}")->texte(), "erreur unknown path");
  EXPECT_FALSE(application_->en_cours());
}

TEST_F(RepartiteurTest, CommandsWithoutArgumentsIgnoreWhateverIsSent) {
  // The last text is broken JSON. Getting the body's own error for it shows that the arguments
  // don't decide the outcome of these commands.
  for (const std::string arguments : {"", "{}", "null", R"({"x":1})", "[1,2"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(envoyer(application_, "lancer", arguments)->texte(), "erreur the game isn't installed");
    EXPECT_EQ(envoyer(application_, "desinstaller", arguments)->texte(),
              "erreur " + choisir(MSG_DOSSIER_JEU_INTROUVABLE));
  }
}

TEST_F(RepartiteurTest, TheLanguageIsSetOnTheWindowsThreadBeforeTheDispatcherReturns) {
  const auto francais = envoyer(application_, "regler_langue", R"({"anglais":false,"autre":1})");
  // Checked without waiting: the answer must already be there when the call returns. Otherwise the
  // next command could still read the old language.
  ASSERT_TRUE(francais->arrivee());
  EXPECT_EQ(francais->texte(), "ok null");
  EXPECT_FALSE(ANGLAIS);
  EXPECT_EQ(envoyer(application_, "lancer")->texte(), "erreur le jeu n'est pas installé");
  EXPECT_EQ(envoyer(application_, "regler_langue", R"({"anglais":true})")->texte(), "ok null");
  EXPECT_EQ(envoyer(application_, "lancer")->texte(), "erreur the game isn't installed");
  // A refused argument leaves the flag as it was.
  EXPECT_EQ(envoyer(application_, "regler_langue", R"({"anglais":0})")->texte().substr(0, 13),
            "erreur invali");
  EXPECT_TRUE(ANGLAIS);
}

// The bodies of deplacer and desinstaller start with the running check, which
// takes JeuLance's lock: holding it keeps the first guarded body running.
TEST_F(RepartiteurTest, OfTwoGuardedCommandsSentTogetherOneRunsAndTheOtherIsBusyAtOnce) {
  // Must be taken before the first command is sent, otherwise that body could finish before the
  // second command arrives.
  std::unique_lock verrou(application_->jeu_lance().verrou);
  const auto premiere = envoyer(application_, "desinstaller");
  const auto seconde = envoyer(application_, "deplacer", R"({"parent":"/nulle-part"})");
  // One of them answers at once: the busy text.
  ASSERT_TRUE(test::attendre_que([&] { return premiere->arrivee() || seconde->arrivee(); }));
  const auto occupee = premiere->arrivee() ? premiere : seconde;
  const auto gagnante = premiere->arrivee() ? seconde : premiere;
  EXPECT_EQ(occupee->texte(), "erreur Another task is already running, wait for it to finish.");
  EXPECT_TRUE(application_->en_cours());

  // In the language of the moment, also for the other guarded commands.
  ANGLAIS = false;
  // The flag is still held by the winner. The arguments are valid, so the answer is the busy text
  // and not an argument error, and switching the language shows that the text is chosen at each
  // call.
  for (const auto& [nom, arguments] : std::vector<std::pair<std::string, std::string>>{
           {"installer", R"({"reparer":false})"}, {"regler_dossier", "{}"}, {"lanceur_mettre_a_jour", ""}})
    EXPECT_EQ(envoyer(application_, nom, arguments)->texte(),
              "erreur Une autre opération est déjà en cours, attends qu'elle se termine.");
  ANGLAIS = true;

  // The unguarded ones answer meanwhile.
  EXPECT_EQ(envoyer(application_, "lancer")->texte(), "erreur the game isn't installed");
  // This command isn't guarded and answers while the game lock is still held, so it must not wait
  // for that lock here.
  EXPECT_EQ(envoyer(application_, "examiner_deplacement", R"({"parent":"/x"})")->texte(),
            "erreur " + choisir(MSG_RIEN_A_DEPLACER));

  // Checked before unlocking: the winner must still be running, otherwise the busy answers above
  // would prove nothing.
  EXPECT_FALSE(gagnante->arrivee());
  verrou.unlock();
  ASSERT_TRUE(gagnante->attendre());
  // The winner may be the uninstall or the move, and their texts differ, so the test only requires
  // something other than the busy text.
  EXPECT_NE(gagnante->texte(), occupee->texte());
  EXPECT_FALSE(application_->en_cours());
  EXPECT_EQ(envoyer(application_, "regler_dossier", "{}")->texte(), "ok null");
}

// The flag has to be cleared before the answer goes out, because the page may send its next
// guarded command as soon as it gets the answer. Repeating it 20 times gives a wrong order between
// threads more chances to show.
TEST_F(RepartiteurTest, AGuardedCommandAnsweredHasAlreadyReleasedTheBusyFlag) {
  for (int i = 0; i < 20; ++i) {
    const auto reponse = envoyer(application_, "regler_dossier", "{}");
    ASSERT_TRUE(reponse->attendre());
    EXPECT_FALSE(application_->en_cours());
    EXPECT_EQ(reponse->texte(), "ok null");
  }
}

TEST_F(RepartiteurTest, ABodyThatThrowsAnswersTheAbnormalEndAndLeavesTheFlagClear) {
  // From here on the resolver throws instead of returning an error. The exception must become an
  // answer that names the command, not end the process.
  application_->resolveur_test().tomber_en_panne("résolveur cassé");
  EXPECT_EQ(envoyer(application_, "regler_dossier", "{}")->texte(),
            "erreur the task of the command `regler_dossier` ended abnormally with the message \"résolveur "
            "cassé\"");
  EXPECT_FALSE(application_->en_cours());
  EXPECT_EQ(
      envoyer(application_, "desinstaller")->texte(),
      "erreur the task of the command `desinstaller` ended abnormally with the message \"résolveur cassé\"");
  EXPECT_FALSE(application_->en_cours());
  // A working resolver again: the next guarded command runs normally, so the exception left
  // nothing blocked.
  application_->resolveur_test().regler(donnees_);
  EXPECT_EQ(envoyer(application_, "regler_dossier", "{}")->texte(), "ok null");
  // With no exception to describe, the sentence stops before "with the message".
  EXPECT_EQ(texte_fin_anormale("etat", nullptr), "the task of the command `etat` ended abnormally");
}

TEST_F(RepartiteurTest, AnUninstallAnswersABareNumberAndAMoveAStringWithProgressEvents) {
  const auto jeu = donnees_ / "jeu";
  // The marker and the local manifest make this folder pass for a game; the 1000-byte file gives
  // the uninstall a known minimum size to report.
  test::ecrire_fichier(jeu / NOM_MARQUEUR, TEXTE_MARQUEUR);
  test::ecrire_fichier(jeu / NOM_MANIFESTE_LOCAL, "{}");
  test::ecrire_fichier(jeu / "donnees.pak", std::string(1000, 'x'));
  const auto parent = racine_ / "autre endroit";
  std::filesystem::create_directories(parent);

  // The extra key "x" must be ignored.
  const auto deplacement =
      envoyer(application_, "deplacer", R"({"parent":")" + parent.string() + R"(","x":1})");
  EXPECT_EQ(deplacement->texte(), "ok \"" + choisir(MSG_JEU_DEPLACE, (parent / "Cloudmere").string()) + "\"");
  const auto evenements = application_->evenements_recus();
  ASSERT_FALSE(evenements.empty());
  // Only the first event is fixed: it is sent with both numbers at 0. The later ones aren't
  // compared.
  EXPECT_EQ(evenements.front(), (std::pair<std::string, std::string>{
                                    "progression", R"({"etape":"deplacement","fait":0,"total":0})"}));

  // The game now lies in the new parent folder, so the uninstall has to find it where the move
  // left it.
  const auto desinstallation = envoyer(application_, "desinstaller");
  const std::string texte = desinstallation->texte();
  ASSERT_TRUE(texte.starts_with("ok ")) << texte;
  // The number starts at index 3, after "ok ". It is a minimum because the small files may count
  // too: "ok 1034" would pass, "ok 999" would not.
  EXPECT_GE(std::stoull(texte.substr(3)), 1000u);
  // Digits up to the end: no quotes and no unit, unlike the move's answer, which is a quoted
  // string.
  EXPECT_EQ(texte.find_first_not_of("0123456789", 3), std::string::npos);
}

TEST_F(RepartiteurTest, AMovePlanIsWrittenByItsOwnWriter) {
  const auto jeu = donnees_ / "jeu";
  test::ecrire_fichier(jeu / NOM_MARQUEUR, TEXTE_MARQUEUR);
  test::ecrire_fichier(jeu / NOM_MANIFESTE_LOCAL, "{}");
  const auto parent = racine_ / "ailleurs";
  std::filesystem::create_directories(parent);
  const auto contexte = charger_dossiers(donnees_);
  // The same plan is made directly, without the dispatcher, from the same folders, to serve as the
  // expected answer.
  const auto plan = planifier_deplacement(contexte, parent);
  ASSERT_TRUE(plan) << plan.error();
  // The free space moves with the other tests: everything up to it is compared.
  const std::string attendu = "ok " + ecrire_plan_deplacement(*plan);
  const std::string recu =
      envoyer(application_, "examiner_deplacement", R"({"parent":")" + parent.string() + "\"}")->texte();
  // Both texts are cut just before the "libre" key. If the key were absent, find would give npos
  // and the whole text would be compared.
  EXPECT_EQ(recu.substr(0, recu.find("\"libre\":")), attendu.substr(0, attendu.find("\"libre\":")));
  EXPECT_TRUE(recu.ends_with("}"));
}

}  // namespace
}  // namespace lanceur
