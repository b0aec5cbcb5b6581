// The real shell under a virtual display: the test program built on it
// (programme_essai) serves the test page and prints what the page reports.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "ecran_virtuel.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/processus_test.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;
using test::EcranVirtuel;
using test::ProcessusTest;

// Bounds a whole run of the test program as well as each single wait on it.
constexpr auto DELAI = 30s;
const std::string TITRE = "Cloudmere essai";

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it has to
// leave the test body or SetUp itself. The check also starts Xvfb on first use.
#define EXIGER_ECRAN() \
  if (!EcranVirtuel::affichage()) GTEST_SKIP() << "no virtual display: " << EcranVirtuel::raison()

// One run of the test program on the display.
class Execution {
 public:
  // The data folder is declared before the process, so it exists when the environment is built and
  // is removed only after the process object is gone.
  explicit Execution(std::vector<std::string> arguments) {
    test::OptionsProcessus options;
    options.environnement = EcranVirtuel::environnement(donnees_.chemin());
    options.delai = DELAI;
    processus_ = std::make_unique<ProcessusTest>(PROGRAMME_ESSAI, arguments, options);
  }
  bool attendre(const std::string& ligne) {
    return processus_->attendre_ligne([&](std::string_view l) { return l == ligne; }, DELAI).has_value();
  }
  test::ResultatProcessus fin() { return processus_->attendre(DELAI); }
  int pid() const { return processus_->pid(); }

 private:
  test::DossierTemporaire donnees_{"lanceur-fenetre"};
  std::unique_ptr<ProcessusTest> processus_;
};

// "RAPPORT name value" lines by name.
std::map<std::string, std::string> rapports(const test::ResultatProcessus& r) {
  std::map<std::string, std::string> trouves;
  for (const auto& l : r.sortie) {
    if (!l.starts_with("RAPPORT ")) continue;
    // The name starts at 8, the length of "RAPPORT ", and ends at the next space; the value keeps
    // its own spaces. "RAPPORT style rgb(4, 5, 6)" gives "style" and "rgb(4, 5, 6)". Without a
    // second space the name runs to the end of the line and the value is empty. A repeated name
    // keeps its last value.
    const auto espace = l.find(' ', 8);
    trouves[l.substr(8, espace - 8)] = espace == std::string::npos ? "" : l.substr(espace + 1);
  }
  return trouves;
}

bool contient_ligne(const test::ResultatProcessus& r, const std::string& ligne) {
  return std::find(r.sortie.begin(), r.sortie.end(), ligne) != r.sortie.end();
}

// The page scenario runs once for the whole suite: its reports are checked by
// the cases below.
class PageEssai : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a display both pointers stay null; SetUp then skips each case before anything reads
    // them.
    if (!EcranVirtuel::affichage()) return;
    Execution execution({"page", "0"});
    resultat_ = new test::ResultatProcessus(execution.fin());
    rapports_ = new std::map<std::string, std::string>(rapports(*resultat_));
  }
  static void TearDownTestSuite() {
    delete resultat_;
    delete rapports_;
    resultat_ = nullptr;
    rapports_ = nullptr;
  }
  void SetUp() override {
    // Must come first: the next line dereferences a pointer that is null when there is no display.
    EXIGER_ECRAN();
    // A fatal failure in SetUp keeps the case's body from running, so an unfinished page is
    // reported with its stderr instead of as a series of absent values.
    ASSERT_TRUE(rapports_->count("charge")) << "the page did not finish; stderr:\n" << erreurs();
  }
  static std::string rapport(const std::string& nom) {
    const auto trouve = rapports_->find(nom);
    // A missing report becomes a visible text, so the failed comparison shows that the page never
    // sent it.
    return trouve == rapports_->end() ? "<absent>" : trouve->second;
  }
  static std::string erreurs() {
    std::string texte;
    for (const auto& l : resultat_->erreurs) texte += l + "\n";
    return texte;
  }
  static test::ResultatProcessus* resultat_;
  static std::map<std::string, std::string>* rapports_;
};
test::ResultatProcessus* PageEssai::resultat_ = nullptr;
std::map<std::string, std::string>* PageEssai::rapports_ = nullptr;

TEST_F(PageEssai, LaPolitiqueRefuseLeCodeEnLigneEtLesConnexions) {
  EXPECT_EQ(rapport("script_en_ligne"), "false");
  EXPECT_EQ(rapport("eval"), "refusee");
  // The style attribute is refused, the stored style sheet applies.
  EXPECT_EQ(rapport("style"), "rgb(4, 5, 6)");
  EXPECT_EQ(rapport("connexion"), "object");  // the fetch rejected
  const std::string violations = rapport("violations");
  // (The inline script's own report may come before the page listens.)
  for (const char* directive : {"connect-src", "style-src-attr"})
    EXPECT_NE(violations.find(directive), std::string::npos) << violations;
}

TEST_F(PageEssai, LePontResoutEtRejette) {
  // JSON.stringify leaves U+2028 as it is; it must survive the round trip.
  EXPECT_EQ(rapport("echo"), "{\"a\":1,\"b\":[\"é\u2028\\\"\",null]}");
  EXPECT_EQ(rapport("sans_arguments"), "null");
  // Rejections carry the host's text itself, as a string; a second answer
  // is ignored.
  EXPECT_EQ(rapport("echec"), "string raté : \"é\"");
  EXPECT_EQ(rapport("inconnue"), "string Command inconnue not found");
  // Only the type is expected here, whereas the two rejections above also carry their text.
  EXPECT_EQ(rapport("json_invalide"), "string");
  EXPECT_EQ(rapport("tard"), "resolue \"d'un autre fil\"");
}

TEST_F(PageEssai, LesEvenementsArriventDansLOrdre) {
  EXPECT_EQ(rapport("evenements"), "dans l'ordre");
  // Compared as text, so the order of the keys and the lack of spaces count as well.
  EXPECT_EQ(rapport("charge"), R"({"event":"suite_fin","payload":{"etape":"fini","fait":3,"total":3}})");
}

TEST_F(PageEssai, LaDemandeDeSortieFinitLaBoucleEtEstRefuseeEnsuite) {
  EXPECT_EQ(resultat_->code, 0) << erreurs();
  EXPECT_TRUE(contient_ligne(*resultat_, "FIN 0"));
  EXPECT_TRUE(contient_ligne(*resultat_, "APRES_FIN refusee"));
}

// Code 3 can't be confused with the 0 of an ordinary end or the 101 of a failed start, both
// expected by other cases here.
TEST(Fenetre, LaSortieGardeSonCode) {
  EXIGER_ECRAN();
  Execution execution({"sortie", "3"});
  const auto r = execution.fin();
  EXPECT_EQ(r.code, 3);
  EXPECT_TRUE(contient_ligne(r, "APRES_FIN refusee"));
}

TEST(Fenetre, TailleInitialeEtMinimum) {
  EXIGER_ECRAN();
  Execution execution({"taille"});
  ASSERT_TRUE(execution.attendre("PRET"));
  const auto id = EcranVirtuel::chercher_fenetre(TITRE);
  ASSERT_TRUE(id);
  const auto initiale = test::geometrie_fenetre(*id);
  ASSERT_TRUE(initiale);
  EXPECT_EQ(initiale->largeur, 1040);
  EXPECT_EQ(initiale->hauteur, 640);
  // Centred on the 1280 x 800 screen.
  EXPECT_EQ(initiale->x, (1280 - 1040) / 2);
  EXPECT_EQ(initiale->y, (800 - 640) / 2);

  // Without a window manager the server applies any size first; the shell
  // then puts its window back to the minimum.
  const auto taille_devient = [&](int largeur, int hauteur) {
    // Polls, because a resize takes effect some time after the tool returns, and the correction to
    // the minimum comes later still. An unreadable geometry counts as not there yet.
    return test::attendre_que([&] {
      const auto g = test::geometrie_fenetre(*id);
      return g && g->largeur == largeur && g->hauteur == hauteur;
    });
  };
  // Below the minimum in both directions, so both sides have to be corrected, to 880 and 560.
  EXPECT_EQ(EcranVirtuel::outil(CHEMIN_XDOTOOL, {"windowsize", *id, "400", "300"}).code, 0);
  EXPECT_TRUE(taille_devient(880, 560));
  // Above the minimum the size must be kept as asked, even though 900 is taller than the 800 pixel
  // screen.
  EXPECT_EQ(EcranVirtuel::outil(CHEMIN_XDOTOOL, {"windowsize", *id, "1200", "900"}).code, 0);
  EXPECT_TRUE(taille_devient(1200, 900));
}

TEST(Fenetre, FermerLaFenetreFinitLeProcessusPendantUneCommandeLongue) {
  EXIGER_ECRAN();
  Execution execution({"long"});
  // The window is closed only after this line, so that the long command is already under way when
  // the close arrives.
  ASSERT_TRUE(execution.attendre("LONG"));
  const auto id = EcranVirtuel::chercher_fenetre(TITRE);
  ASSERT_TRUE(id);
  EXPECT_EQ(EcranVirtuel::outil(FERMER_FENETRE, {*id}).code, 0);
  const auto r = execution.fin();
  // Tells a process that ended by itself from one that ran into its time limit.
  EXPECT_FALSE(r.delai_depasse);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(contient_ligne(r, "FIN 0"));
  EXPECT_TRUE(contient_ligne(r, "APRES_FIN refusee"));
}

TEST(Fenetre, LeSelecteurDeDossierEstPossedeParLaFenetreEtPartDuDossierDonne) {
  EXIGER_ECRAN();
  test::DossierTemporaire dossier("lanceur-fenetre");
  // The accent makes the path cross the picker and the report as non-ASCII text. The subfolder
  // gives the picker an entry to list, yet the expected answer remains the starting folder.
  const auto depart = dossier / "départ";
  std::filesystem::create_directories(depart / "sous-dossier");
  Execution execution({"dossier", "0", depart.string()});
  ASSERT_TRUE(execution.attendre("PRET"));
  const auto principale = EcranVirtuel::chercher_fenetre(TITRE);
  ASSERT_TRUE(principale);
  // Enter takes the folder the picker shows; Escape cancels.
  for (const char* touche : {"Return", "Escape"}) {
    const auto dialogue = EcranVirtuel::chercher_fenetre("Choisir essai");
    ASSERT_TRUE(dialogue);
    // On the 1280 by 800 screen the whole dialog shows, with room for a
    // title bar above it.
    const auto taille = test::geometrie_fenetre(*dialogue);
    ASSERT_TRUE(taille);
    EXPECT_LE(taille->largeur, 1280);
    EXPECT_LE(taille->hauteur + 48, 800);
    const auto proprietaire = EcranVirtuel::outil(CHEMIN_XPROP, {"-id", *dialogue, "WM_TRANSIENT_FOR"});
    ASSERT_FALSE(proprietaire.sortie.empty());
    // xprop ends the line with the owner's id in hexadecimal, such as "# 0x400003", and xdotool
    // prints ids in decimal. Base 0 accepts the 0x prefix, and comparing numbers avoids comparing
    // two notations.
    EXPECT_EQ(std::stoul(proprietaire.sortie.front().substr(proprietaire.sortie.front().rfind(' ') + 1),
                         nullptr, 0),
              std::stoul(*principale));
    // No window manager is started in this test to hand out the focus, so the dialog gets it
    // explicitly before the key is sent.
    EXPECT_EQ(EcranVirtuel::outil(CHEMIN_XDOTOOL, {"windowfocus", "--sync", *dialogue}).code, 0);
    EXPECT_EQ(EcranVirtuel::outil(CHEMIN_XDOTOOL, {"key", touche}).code, 0);
    std::string rapport = "RAPPORT choix ";
    if (touche == std::string_view("Return"))
      rapport.append("\"").append(depart.string()).append("\"");
    else
      rapport.append("null");
    ASSERT_TRUE(execution.attendre(rapport));
  }
  ASSERT_TRUE(execution.attendre("PRET"));
  EXPECT_EQ(EcranVirtuel::outil(FERMER_FENETRE, {*principale}).code, 0);
  EXPECT_EQ(execution.fin().code, 0);
}

TEST(Fenetre, MinimiserLaFenetrePrincipale) {
  EXIGER_ECRAN();
  test::DossierTemporaire dossier("lanceur-fenetre");
  // Held until the end of the test, because dropping it stops twm. Being declared before the
  // execution, it also outlives the shell's process object.
  const auto twm = EcranVirtuel::gestionnaire_fenetres(dossier.chemin());
  if (!twm) GTEST_SKIP() << "no window manager (twm) to show the minimised state";
  Execution execution({"minimiser"});
  ASSERT_TRUE(execution.attendre("PRET"));
  const auto id = EcranVirtuel::chercher_fenetre(TITRE);
  ASSERT_TRUE(id);
  // WM_STATE is set by the window manager, so "Normal" shows that twm has taken over the window;
  // only then is the click sent.
  ASSERT_TRUE(test::attendre_que([&] { return test::etat_wm(*id) == "Normal"; }));
  // The coordinates are relative to the window, so the click doesn't depend on where twm placed
  // it.
  EXPECT_EQ(
      EcranVirtuel::outil(CHEMIN_XDOTOOL, {"mousemove", "--window", *id, "200", "200", "click", "1"}).code,
      0);
  ASSERT_TRUE(execution.attendre(R"(RAPPORT minimiser {"autre":false,"main":true})"));
  EXPECT_TRUE(test::attendre_que([&] { return test::etat_wm(*id) == "Iconic"; }));
}

TEST(Fenetre, LaPageDuLanceurTrouveLePontSousLaPolitique) {
  EXIGER_ECRAN();
  Execution execution({"lanceur"});
  // The page's start-up sends these without waiting for an answer.
  for (const char* commande : {"regler_langue", "nouvelles", "serveur_etat", "lanceur_verifier"})
    EXPECT_TRUE(execution.attendre(std::string("COMMANDE ") + commande)) << commande;
  // The search matches the whole title, so the test page's "Cloudmere essai" can't be taken for
  // this window.
  const auto id = EcranVirtuel::chercher_fenetre("Cloudmere");
  ASSERT_TRUE(id);
  const auto geometrie = test::geometrie_fenetre(*id);
  ASSERT_TRUE(geometrie);
  EXPECT_EQ(geometrie->largeur, 1040);
  EXPECT_EQ(geometrie->hauteur, 640);
  // The window manager gets every image of the icon, the 256 px one included;
  // read whole, since xprop shows only a property's first 64 KiB by default.
  const auto icone = EcranVirtuel::outil(CHEMIN_XPROP, {"-id", *id, "-len", "16777216", "_NET_WM_ICON"});
  // "Icon (16 x 16)" is recorded as "16x16". The list is compared as a vector, so a missing,
  // repeated or reordered image fails.
  static const std::regex image(R"(Icon \((\d+) x (\d+)\))");
  std::vector<std::string> tailles;
  for (const std::string& ligne : icone.sortie)
    if (std::smatch m; std::regex_search(ligne, m, image)) tailles.push_back(m[1].str() + "x" + m[2].str());
  EXPECT_EQ(tailles, (std::vector<std::string>{"16x16", "24x24", "32x32", "48x48", "64x64", "256x256"}));
  EXPECT_EQ(EcranVirtuel::outil(FERMER_FENETRE, {*id}).code, 0);
  const auto r = execution.fin();
  EXPECT_EQ(r.code, 0);
}

// Needs no virtual display and so has no skip: it runs even where Xvfb is not installed.
TEST(Fenetre, SansAffichageLaConstructionEchoueAvecUnTexte) {
  test::DossierTemporaire donnees("lanceur-fenetre");
  test::OptionsProcessus options;
  // Both display variables are given without a value, so that the program can't open the desktop
  // session the tests may be running in.
  options.environnement = {{"DISPLAY", std::nullopt},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"GSETTINGS_BACKEND", "memory"},
                           {"XDG_DATA_HOME", donnees.chemin().string()}};
  options.delai = DELAI;
  const auto r = test::lancer_processus(PROGRAMME_ESSAI, {"page"}, options);
  EXPECT_EQ(r.code, 101);
  ASSERT_FALSE(r.erreurs.empty());
  // Only the last stderr line is compared, which leaves room for other messages before it.
  EXPECT_EQ(r.erreurs.back(),
            "le lanceur n'a pas pu démarrer: the display can't be opened (no window system reachable)");
  // Nothing on stdout: the start must fail before the program prints any of its usual lines.
  EXPECT_TRUE(r.sortie.empty());
}

}  // namespace
}  // namespace lanceur
