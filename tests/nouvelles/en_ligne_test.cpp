// News, multiplayer status and launcher record fetched from the test game
// server on loopback. The server base is set once per process, so one server
// serves the whole binary and each test sets the answers of its paths.
#include <gtest/gtest.h>

#include "installation/adresse_serveur.h"
#include "main/services/empreinte.h"
#include "mise_a_jour/telechargement_lanceur.h"
#include "mise_a_jour/version_lanceur.h"
#include "nouvelles/etat_serveur.h"
#include "nouvelles/nouvelles.h"
#include "serveur/serveur_jeu_test.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

// Owns the one server and its folder for the whole run. The members are static so that the fixture
// below can reach them without holding the environment object.
class Serveur : public ::testing::Environment {
 public:
  void SetUp() override {
    racine = std::make_unique<test::DossierTemporaire>("serveur-en-ligne");
    auto s = ServeurJeuTest::demarrer(racine->chemin());
    // A fatal failure here makes googletest run no test, so the fixture never dereferences a null
    // server.
    ASSERT_TRUE(s.has_value()) << s.error();
    serveur = std::move(*s);
    ADRESSE_SERVEUR.definir(serveur->adresse());
  }
  void TearDown() override {
    // The server goes first, since it was started on the folder that the next line destroys.
    serveur.reset();
    racine.reset();
  }
  static inline std::unique_ptr<test::DossierTemporaire> racine;
  static inline std::unique_ptr<ServeurJeuTest> serveur;
};

// Registered during static initialisation, hence before the tests start. googletest takes
// ownership of the object, so nothing deletes it here.
const auto* const environnement = ::testing::AddGlobalTestEnvironment(new Serveur);

class EnLigne : public ::testing::Test {
 protected:
  ServeurJeuTest& serveur() { return *Serveur::serveur; }
  // Sets the answer of one path for the requests that follow. A test calls it again on the same
  // path to move to its next case.
  void servir(std::string_view chemin, std::string corps, std::vector<std::string> dates = {},
              bool sans_date = false) {
    Panne p;
    p.corps = std::move(corps);
    p.dates = std::move(dates);
    p.sans_date = sans_date;
    serveur().regler_panne(chemin, p);
  }
  void repondre(std::string_view chemin, int statut) {
    Panne p;
    p.statut = statut;
    serveur().regler_panne(chemin, p);
  }
  // The server outlives each test, so answers left in place would leak into the next one.
  void TearDown() override { serveur().retirer_pannes(); }
};

TEST_F(EnLigne, NouvellesTransmisesTrieesOuMessageDuServeur) {
  servir("nouvelles.json", R"([{"titre":"Vol","date":"2025-01-02"}])");
  // The keys come back in sorted order, "date" before "titre", so the body is parsed and written
  // anew, not passed through as received.
  EXPECT_EQ(lire_nouvelles(), R"([{"date":"2025-01-02","titre":"Vol"}])");
  // Any valid JSON is accepted, not just a list: the shape of the news is not checked at this
  // level.
  for (const char* corps : {"{\"b\":1,\"a\":2}", "7", "null"}) {
    servir("nouvelles.json", corps);
    EXPECT_TRUE(lire_nouvelles().has_value()) << corps;
  }
  servir("nouvelles.json", "");
  EXPECT_EQ(lire_nouvelles(), echec("unreadable answer from the server (error decoding response body)"));
  repondre("nouvelles.json", 404);
  EXPECT_EQ(lire_nouvelles(), echec("the server answers 404 Not Found"));
  Panne coupee;
  // Whole, this body would be valid JSON, 1000 spaces and an empty list, so the failure can only
  // come from the cut.
  coupee.corps = std::string(1000, ' ') + "[]";
  coupee.couper_apres = 10;
  serveur().regler_panne("nouvelles.json", coupee);
  EXPECT_EQ(lire_nouvelles(), echec("unreadable answer from the server (error decoding response body)"));
}

TEST_F(EnLigne, EtatServeurJugeParLaDateDeLaReponse) {
  // 1734567890 is Thu, 19 Dec 2024 00:24:50 GMT: the local clock never counts.
  servir("serveur.json", R"({"maj":1734567861,"joueurs":3,"joueurs_max":50,"version":"2.1"})",
         {"Thu, 19 Dec 2024 00:24:50 GMT"});
  // The gap is the response date minus maj: 1734567890 - 1734567861 = 29 seconds, still online.
  // The next case has 30 and is offline, so the limit itself is excluded. Missing members become 0
  // or null.
  EXPECT_EQ(lire_etat_serveur(), (EtatServeur{true, 3, 50, "2.1", 29}));
  servir("serveur.json", R"({"maj":1734567860,"joueurs":3})", {"Thu, 19 Dec 2024 00:24:50 GMT"});
  EXPECT_EQ(lire_etat_serveur(), (EtatServeur{false, 3, 0, std::nullopt, 30}));
  servir("serveur.json", R"({"maj":1734567890,"joueurs":4})", {}, /*sans_date=*/true);
  // Without a Date there is no gap to judge, so the server counts as offline, yet the player count
  // is still read.
  EXPECT_EQ(lire_etat_serveur(), (EtatServeur{false, 4, 0, std::nullopt, std::nullopt}));
  servir("serveur.json", R"({"maj":1734567890.9})",
         {"Thu, 19 Dec 2024 00:24:50 GMT", "Fri, 20 Dec 2024 00:24:50 GMT"});
  // A maj 0.9 s ahead of the response still gives 0, not a negative gap. Taking the second header
  // would give about a day.
  EXPECT_EQ(lire_etat_serveur().ecart, 0);  // the first Date header counts
  for (const char* corps : {"[1]", "pas du json"}) {
    servir("serveur.json", corps);
    // An unreadable body gives the default state, offline with zero players, and no error for the
    // caller to handle.
    EXPECT_EQ(lire_etat_serveur(), EtatServeur{}) << corps;
  }
  repondre("serveur.json", 404);
  EXPECT_EQ(ecrire_etat_serveur(lire_etat_serveur()),
            R"({"en_ligne":false,"joueurs":0,"joueurs_max":0,"version":null,"ecart":null})");
}

TEST_F(EnLigne, RecordDuLanceurEtTelechargementVerifie) {
  const std::string installateur = "MZ installateur de test";
  const std::string sha = calculer_empreinte(installateur);
  // Only the name and size vary. The digest stays that of the good installer, so the record naming
  // "../x.exe" can be refused only for its file name.
  const auto record = [&](std::string_view fichier, std::uint64_t taille) {
    return fmt::format(R"({{"version":"0.4.1","fichier":"{}","sha256":"{}","taille":{}}})", fichier, sha,
                       taille);
  };
  servir("lanceur/version.json", record("Lanceur-0.4.1.EXE", installateur.size()));
  const auto maj = chercher_mise_a_jour_lanceur("0.4.0");
  ASSERT_TRUE(maj.has_value());
  EXPECT_EQ(ecrire_mise_a_jour_lanceur(*maj), R"({"version":"0.4.1","taille":23,"actuelle":"0.4.0"})");
  // The version already installed is no update. A refused name or a server error gives the same
  // empty result, so the caller can't tell these cases apart.
  EXPECT_FALSE(chercher_mise_a_jour_lanceur("0.4.1").has_value());
  servir("lanceur/version.json", record("../x.exe", installateur.size()));
  EXPECT_FALSE(chercher_mise_a_jour_lanceur("0.4.0").has_value());
  repondre("lanceur/version.json", 500);
  EXPECT_FALSE(chercher_mise_a_jour_lanceur("0.4.0").has_value());

  test::DossierTemporaire dossier;
  // maj keeps the good record read earlier, so the downloads below don't depend on version.json,
  // which now answers 500.
  const auto destination = dossier / "maj";
  struct Cas {
    std::string corps;
    const char* erreur;
  };
  std::string change = installateur;
  // Flipping one bit keeps the length at 23 bytes, so the size check passes and only the digest
  // can catch the change.
  change[3] ^= 1;
  const Cas cas[] = {
      {installateur.substr(1), "the downloaded file has the wrong size"},
      {installateur + "x", "the downloaded file has the wrong size"},
      {change, "the downloaded file is damaged"},
  };
  for (const Cas& c : cas) {
    servir("lanceur/Lanceur-0.4.1.EXE", c.corps);
    EXPECT_EQ(telecharger_lanceur(*maj, destination), echec(c.erreur));
    // is_empty throws on a missing folder, so this also requires telecharger_lanceur to have
    // created destination, even when it then refuses the file.
    EXPECT_TRUE(std::filesystem::is_empty(destination)) << "nothing written before the checks";
  }
  repondre("lanceur/Lanceur-0.4.1.EXE", 404);
  EXPECT_EQ(telecharger_lanceur(*maj, destination), echec("the server answers 404 Not Found"));

  servir("lanceur/Lanceur-0.4.1.EXE", installateur);
  const auto enregistre = telecharger_lanceur(*maj, destination);
  ASSERT_TRUE(enregistre.has_value()) << enregistre.error();
  EXPECT_EQ(*enregistre, destination / "Lanceur-0.4.1.EXE");
  EXPECT_EQ(test::lire_fichier(*enregistre), installateur);
  // The temporary name must be gone once the file has its final one.
  EXPECT_FALSE(std::filesystem::exists(destination / "Lanceur-0.4.1.EXE.part"));
}

// Bodies without end, or announced past the caps, read as bodies that do
// not parse; the Date of a chunked trailer is no Date.
TEST_F(EnLigne, CorpsSansFinEtDateDeFin) {
  // Runs once without and once with chunked transfer, since neither way of framing may let a body
  // go on forever.
  for (const bool fragmente : {false, true}) {
    SCOPED_TRACE(fragmente);
    Panne sans_fin;
    sans_fin.corps = "[1,";
    sans_fin.sans_fin = true;
    sans_fin.fragmente = fragmente;
    for (const char* chemin : {"nouvelles.json", "serveur.json", "lanceur/version.json"})
      serveur().regler_panne(chemin, sans_fin);
    // The same endless body shows differently in each reader: an error message for the news, the
    // default state for the status, no update for the launcher.
    EXPECT_EQ(lire_nouvelles(), echec("unreadable answer from the server (error decoding response body)"));
    EXPECT_EQ(lire_etat_serveur(), EtatServeur{});
    EXPECT_EQ(chercher_mise_a_jour_lanceur("0.1"), std::nullopt);
  }
  // Just under the cap still passes.
  servir("nouvelles.json", "[\"" + std::string(PLAFOND_NOUVELLES - 4, 'n') + "\"]");
  const auto nouvelles = lire_nouvelles();
  ASSERT_TRUE(nouvelles.has_value()) << nouvelles.error();
  // Two brackets and two quotes make up the 4 bytes taken off above, so the body measures exactly
  // PLAFOND_NOUVELLES, and writing it anew adds nothing.
  EXPECT_EQ(nouvelles->size(), PLAFOND_NOUVELLES);

  Panne fin;
  fin.corps = R"({"maj":1734567880,"joueurs":3})";
  fin.sans_date = true;
  // Were this trailer taken for the Date, the gap would be 1734567890 - 1734567880 = 10 seconds
  // and the server online. The expected state, offline without a gap, shows that it is ignored.
  fin.fin_fragmente = {{"Date", "Thu, 19 Dec 2024 00:24:50 GMT"}};
  serveur().regler_panne("serveur.json", fin);
  EXPECT_EQ(lire_etat_serveur(), (EtatServeur{false, 3, 0, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace lanceur
