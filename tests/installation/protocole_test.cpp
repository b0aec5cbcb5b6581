/*
 * Checks how the version record and the manifest are fetched from the game server and how failures
 * are worded. A test sets the answer for a path on a local server, calls the reader through a real
 * HTTP client, then compares the result or the exact error text, and sometimes the requests
 * received. The manifest is reached in two steps: the version record names it, then it is
 * requested relative to the base address. Server and base address are shared by the fixture's
 * tests, so faults, counts and language are reset before each one.
 */
#include "installation/protocole.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "installation/adresse_serveur.h"
#include "installation/ecriture_manifeste.h"
#include "serveur/serveur_jeu_test.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;

// Has the form of a valid piece digest: 64 lower-case hexadecimal digits.
const std::string H(64, 'c');

TEST(TexteStatut, CodeEtPhrase) {
  EXPECT_EQ(texte_statut(100), "100 Continue");
  EXPECT_EQ(texte_statut(304), "304 Not Modified");
  EXPECT_EQ(texte_statut(404), "404 Not Found");
  EXPECT_EQ(texte_statut(418), "418 I'm a teapot");
  EXPECT_EQ(texte_statut(511), "511 Network Authentication Required");
  // Codes without a known phrase still give a text, with a fixed placeholder, so an error message
  // can always show the number.
  EXPECT_EQ(texte_statut(499), "499 <unknown status code>");
  EXPECT_EQ(texte_statut(599), "599 <unknown status code>");
  EXPECT_TRUE(statut_reussi(200));
  // Success covers 200 to 299, both ends included.
  EXPECT_TRUE(statut_reussi(299));
  EXPECT_FALSE(statut_reussi(199));
  EXPECT_FALSE(statut_reussi(300));
}

// One server for the whole program: the base address can be set only once.
// Its tree stays empty; every answer is a fault that carries its body.
class Protocole : public ::testing::Test {
 protected:
  // `racine` is declared before the server because statics are destroyed in reverse order: the
  // server goes first, then the folder it serves. If the start fails, the exception leaves `s`
  // uninitialised and the next call tries again.
  static ServeurJeuTest& serveur() {
    static test::DossierTemporaire racine;
    static std::unique_ptr<ServeurJeuTest> s = [] {
      auto demarre = ServeurJeuTest::demarrer(racine.chemin());
      if (!demarre) throw std::runtime_error(demarre.error());
      return std::move(*demarre);
    }();
    return *s;
  }
  static std::string base() { return serveur().adresse() + "jeu/"; }

  void SetUp() override {
    // `RegleDeSucces` switches to French and does not switch back, so the language must be set
    // here for the English texts expected elsewhere.
    ANGLAIS = true;
    serveur().retirer_pannes();
    serveur().remettre_compteurs();
    // The result is ignored on purpose: the first test sets the base and later calls are refused.
    // The check that follows proves that the address in force is this server's.
    ADRESSE_SERVEUR.definir(base());
    ASSERT_EQ(ADRESSE_SERVEUR.lire(), base());
    auto c = creer_client_transfert();
    ASSERT_TRUE(c.has_value());
    client_.emplace(std::move(*c));
  }

  static void servir(std::string_view chemin, std::string corps, int statut = 200) {
    Panne p;
    p.statut = statut;
    p.corps = std::move(corps);
    serveur().regler_panne(chemin, p);
  }

  // The name is pasted into the JSON text as it is, so a caller must escape it: the C++ literal
  // "a\\\\b.json" sends two backslashes, which JSON reads as one.
  static void publier_version(const std::string& manifeste) {
    servir("jeu/version.json", R"({"version":"9","manifeste":")" + manifeste + R"("})");
  }

  static std::vector<std::string> chemins_recus() {
    std::vector<std::string> chemins;
    for (const RequeteRecue& r : serveur().journal()) chemins.push_back(r.chemin);
    return chemins;
  }

  // The file's digest is in capitals on purpose: the reader checks the form of piece digests, not
  // of file digests.
  static Manifeste exemple() {
    return {"cloudmere", "1.0", "2026-12-21", "bin/jeu", {{"a.pak", 3, std::string(64, 'F'), {{H, 3, 2}}}}};
  }

  std::optional<ClientHttp> client_;
};

TEST_F(Protocole, RegleDeSucces) {
  struct Cas {
    int statut;
    std::string corps;
    Resultat<VersionServeur> attendu;
  };
  const std::string bon = R"({"version":"1","manifeste":"m.json"})";
  const std::vector<Cas> cas = {
      {299, bon, VersionServeur{"1", "m.json"}},
      {300, bon, echec("the server answers 300 Multiple Choices")},
      {304, "", echec("the server answers 304 Not Modified")},
      {404, bon, echec("the server answers 404 Not Found")},
      {599, bon, echec("the server answers 599 <unknown status code>")},
      {200, "", echec("unreadable answer from the server (error decoding response body)")},
      {200, "\xEF\xBB\xBF" + bon, echec("unreadable answer from the server (error decoding response body)")},
      {200, R"({"version":"1"})", echec("unreadable answer from the server (error decoding response body)")},
  };
  // A status outside 2xx wins over the body, even a readable one. With a 2xx status, an empty
  // body, a leading byte order mark and a missing field all give the same error.
  for (const Cas& c : cas) {
    servir("jeu/v.json", c.corps, c.statut);
    EXPECT_EQ(lire_version_serveur(*client_, base() + "v.json"), c.attendu) << c.statut;
  }
  ANGLAIS = false;
  // No fault is set for this path, so the empty tree answers 404. The next address has no scheme
  // or host, so building the request fails before a server is contacted.
  EXPECT_EQ(lire_version_serveur(*client_, base() + "absent.json"), echec("le serveur répond 404 Not Found"));
  EXPECT_EQ(lire_version_serveur(*client_, "jeu/version.json"),
            echec("le serveur ne répond pas (builder error)"));
}

TEST_F(Protocole, NomsDeManifeste) {
  struct Cas {
    std::string nom;
    std::string chemin;  // of the second request, as the server decoded it
  };
  // An empty name leads to the base itself, and a query or fragment is not part of the path. In
  // the last case the existing %25 is not escaped again, otherwise the server would decode it to
  // "%25" instead of "%".
  for (const Cas& c : std::vector<Cas>{{"", "jeu/"},
                                       {"sous/m-2.json", "jeu/sous/m-2.json"},
                                       {"m.json?x=1", "jeu/m.json"},
                                       {"m.json#partie", "jeu/m.json"},
                                       {"a\\\\b.json", "jeu/a\\b.json"},
                                       {"é 1%25.json", "jeu/é 1%.json"}}) {
    // Removing the previous answers makes a request for a wrong path end in 404 instead of finding
    // an older case's manifest.
    serveur().retirer_pannes();
    serveur().remettre_compteurs();
    servir(c.chemin, serialiser_manifeste(exemple()));
    publier_version(c.nom);
    EXPECT_EQ(lire_manifeste_serveur(*client_), exemple()) << c.nom;
    EXPECT_EQ(chemins_recus(), (std::vector<std::string>{"jeu/version.json", c.chemin})) << c.nom;
  }
  // Two dots are refused even inside a name, as are a leading slash and a colon. The count of 1
  // shows that the version record was read but that no request was made for the manifest.
  for (const char* nom : {"a..b.json", "..", "/m.json", "c:m.json", "http://127.0.0.1/m.json"}) {
    serveur().remettre_compteurs();
    publier_version(nom);
    EXPECT_EQ(lire_manifeste_serveur(*client_), echec("manifest address refused")) << nom;
    EXPECT_EQ(serveur().requetes_totales(), 1u) << nom;
  }
}

TEST_F(Protocole, ErreursDuManifeste) {
  publier_version("m.json");
  EXPECT_EQ(lire_manifeste_serveur(*client_), echec("the server answers 404 Not Found"));
  servir("jeu/m.json", "[]");
  EXPECT_EQ(lire_manifeste_serveur(*client_),
            echec("unreadable answer from the server (error decoding response body)"));
  // Now the version record itself is missing. The text is the same as for a missing manifest, so
  // the request count tells them apart: reading stops after the first failure.
  serveur().retirer_pannes();
  serveur().remettre_compteurs();
  EXPECT_EQ(lire_manifeste_serveur(*client_), echec("the server answers 404 Not Found"));
  EXPECT_EQ(serveur().requetes_totales(), 1u);
}

TEST_F(Protocole, EmpreintesDesMorceaux) {
  publier_version("m.json");
  const auto avec_empreinte = [](std::string h) {
    Manifeste m = exemple();
    // The tested digest sits in the last piece of the last file, after valid ones, so a check that
    // stopped at the first piece or file would not pass. The file's own digest "x" is accepted.
    m.fichiers.push_back({"b.pak", 1, "x", {{std::string(64, '0'), 1, 1}, {std::move(h), 1, 1}}});
    return m;
  };
  for (const std::string& h : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "A",
                               std::string(63, 'a') + "g", std::string("")}) {
    servir("jeu/m.json", serialiser_manifeste(avec_empreinte(h)));
    EXPECT_EQ(lire_manifeste_serveur(*client_), echec("damaged manifest (invalid checksum)")) << h;
  }
  // Valid pieces with upper-case file digests, no files, files without
  // pieces, another version text than the record's: all returned as sent.
  for (const Manifeste& m :
       {avec_empreinte("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
        Manifeste{"j", "2.0", "d", "e", {}}, Manifeste{"j", "2.0", "d", "e", {{"vide", 0, "", {}}}}}) {
    servir("jeu/m.json", serialiser_manifeste(m));
    EXPECT_EQ(lire_manifeste_serveur(*client_), m);
  }
}

// A game of 100,000 files with deep paths and two pieces each stays far
// under the manifest's cap and passes; the version record's cap refuses an
// oversized record like one that does not parse.
TEST_F(Protocole, PlafondsDesEnregistrements) {
  publier_version("m.json");
  Manifeste m{"Cloudmere", "2.0", "2026-12-21", "Binaires/Win64/Cloudmere.exe", {}};
  for (int i = 0; i < 100'000; ++i) {
    // Pads the number to 64 hexadecimal digits, so i = 255 gives 62 zeros then "ff", a valid piece
    // digest.
    const std::string h = fmt::format("{:064x}", i);
    m.fichiers.push_back({fmt::format("Contenu/Paquets/Region{:03}/Tuiles/terrain-{:06}.donnees", i % 997, i),
                          4'000'000,
                          h,
                          {{h, 2'000'000, 1'500'000}, {h, 2'000'000, 1'400'000}}});
  }
  const std::string corps = serialiser_manifeste(m);
  // The factor of 4 demands a wide reserve: the whole manifest must fit in under a quarter of the
  // cap.
  EXPECT_LT(corps.size() * 4, PLAFOND_MANIFESTE) << corps.size() / 100'000 << " bytes a file";
  servir("jeu/m.json", corps);
  const auto lu = lire_manifeste_serveur(*client_);
  ASSERT_TRUE(lu.has_value()) << lu.error();
  EXPECT_EQ(lu->fichiers.size(), 100'000u);

  // The padding alone is as long as the cap, so the record exceeds it while remaining well-formed
  // JSON. The manifest is still served correctly, so the error can come only from the version
  // record.
  servir("jeu/version.json",
         R"({"version":"1","manifeste":"m.json","x":")" + std::string(PLAFOND_VERSION_SERVEUR, ' ') + "\"}");
  EXPECT_EQ(lire_manifeste_serveur(*client_),
            echec("unreadable answer from the server (error decoding response body)"));
}

TEST(AdresseServeur, UneSeuleFois) {
  // A separate object is used, so the address shared by the fixture is not touched. Reading the
  // default first does not use up the single change; after that, a second address is refused and
  // the first one stays.
  AdresseServeur adresse;
  EXPECT_EQ(adresse.lire(), ADRESSE_SERVEUR_DEFAUT);
  EXPECT_TRUE(ADRESSE_SERVEUR_DEFAUT.ends_with("/jeu/"));
  EXPECT_TRUE(adresse.definir("http://127.0.0.1:1/"));
  EXPECT_FALSE(adresse.definir("http://127.0.0.1:2/"));
  EXPECT_EQ(adresse.lire(), "http://127.0.0.1:1/");
}

}  // namespace
}  // namespace lanceur
