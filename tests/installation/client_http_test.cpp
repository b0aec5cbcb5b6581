#include "installation/client_http.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "main/services/version.h"
#include "serveur/serveur_jeu_test.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t PLAFOND = 1 << 20;

// The project's test game server over an empty tree: every answer comes from
// a fault that carries its own body.
class ClientHttpTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp also skips the test body, so the tests can use serveur_ without
  // checking it.
  void SetUp() override {
    auto s = ServeurJeuTest::demarrer(racine_.chemin());
    ASSERT_TRUE(s.has_value()) << s.error();
    serveur_ = std::move(*s);
  }

  // Registers a complete answer for one path. It stays in force for later requests, so a test can
  // fetch the same path several times.
  void servir(std::string_view chemin, std::string corps, int statut = 200, Entetes entetes = {}) {
    Panne p;
    p.statut = statut;
    p.corps = std::move(corps);
    p.entetes = std::move(entetes);
    serveur_->regler_panne(chemin, p);
  }

  // Builds a client with delays chosen by the test, short enough that the failure cases end
  // quickly.
  static ClientHttp client(DelaisClient delais) {
    auto c = ClientHttp::creer(delais);
    EXPECT_TRUE(c.has_value());
    return std::move(*c);
  }

  // Declared before serveur_ so that it is destroyed after it: the server stops while its folder
  // still exists.
  test::DossierTemporaire racine_;
  std::unique_ptr<ServeurJeuTest> serveur_;
};

TEST_F(ClientHttpTest, EnteteEtCorpsSepares) {
  Panne datee;
  datee.corps = "bonjour";
  datee.dates = {"Mon, 21 Dec 2026 11:00:00 GMT"};
  serveur_->regler_panne("a", datee);
  auto c = creer_client_rapide();
  ASSERT_TRUE(c.has_value());

  auto reponse = c->envoyer(serveur_->adresse() + "a", PLAFOND);
  ASSERT_TRUE(reponse.has_value()) << reponse.error();
  EXPECT_EQ(reponse->statut(), 200);
  EXPECT_EQ(reponse->entete("date"), "Mon, 21 Dec 2026 11:00:00 GMT");
  EXPECT_EQ(reponse->entete("x-absent"), std::nullopt);
  EXPECT_EQ(reponse->lire_corps(), "bonjour");
  EXPECT_EQ(reponse->lire_corps(), echec(std::string(PHRASE_CORPS)));

  // A status decided on without reading the body leaves the client usable.
  auto absente = c->envoyer(serveur_->adresse() + "introuvable", PLAFOND);
  ASSERT_TRUE(absente.has_value());
  EXPECT_EQ(absente->statut(), 404);
  auto encore = c->envoyer(serveur_->adresse() + "a", PLAFOND);
  ASSERT_TRUE(encore.has_value());
  EXPECT_EQ(encore->lire_corps(), "bonjour");

  const auto journal = serveur_->journal();
  ASSERT_EQ(journal.size(), 3u);
  for (const RequeteRecue& r : journal) {
    EXPECT_EQ(r.methode, "GET");
    std::vector<std::string> agents;
    for (const auto& [nom, valeur] : r.entetes) {
      if (nom == "User-Agent") agents.push_back(valeur);
    }
    EXPECT_EQ(agents, std::vector<std::string>{"lanceur-nuvolane/" + std::string(VERSION_LANCEUR)});
  }
}

TEST_F(ClientHttpTest, RedirectionNonSuivie) {
  servir("r", "", 302, {{"Location", "/a"}});
  servir("a", "ailleurs");
  auto c = creer_client_transfert();
  ASSERT_TRUE(c.has_value());
  auto reponse = c->envoyer(serveur_->adresse() + "r", PLAFOND);
  ASSERT_TRUE(reponse.has_value());
  EXPECT_EQ(reponse->statut(), 302);
  EXPECT_EQ(serveur_->requetes("a"), 0u);
}

TEST_F(ClientHttpTest, AdressesInutilisables) {
  auto c = creer_client_rapide();
  ASSERT_TRUE(c.has_value());
  struct Cas {
    std::string adresse, erreur;
  };
  for (const Cas& cas : std::vector<Cas>{
           {"", "builder error"},
           {"jeu/version.json", "builder error"},
           {"pas une adresse", "builder error"},
           {"http://h:99999/", "builder error"},
           {"ftp://127.0.0.1/x", "builder error for url (ftp://127.0.0.1/x)"},
           {"file:///etc/passwd", "builder error for url (file:///etc/passwd)"},
       }) {
    const auto r = c->envoyer(cas.adresse, PLAFOND);
    ASSERT_FALSE(r.has_value()) << cas.adresse;
    EXPECT_EQ(r.error(), cas.erreur) << cas.adresse;
  }
  EXPECT_EQ(serveur_->requetes_totales(), 0u);

  // TLS towards a plain HTTP server fails at the handshake, as a send.
  const std::string https = "https://127.0.0.1:" + std::to_string(serveur_->port()) + "/a";
  const auto r = c->envoyer(https, PLAFOND);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "error sending request for url (" + https + ")");
}

TEST_F(ClientHttpTest, PersonneALEcoute) {
  const std::string base = serveur_->adresse();
  serveur_->arreter();
  auto c = client({1s, 2s, 2s});
  const auto r = c.envoyer(base + "x y", PLAFOND);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "error sending request for url (" + base + "x%20y)");
}

// The head has its own limit; the body gets the same length again, counted
// from the start of its read.
// Real time is what is tested here, so the margins are wide: each wait of
// "lent" is 0.9 s under its limit, and the two together are over it.
TEST_F(ClientHttpTest, DelaisDeLEntetePuisDuCorps) {
  Panne lent;
  lent.corps = "fin";
  lent.delai_entete = 1100ms;
  lent.delai_corps = 1100ms;
  serveur_->regler_panne("lent", lent);
  Panne muet;
  muet.corps = "jamais";
  muet.retenir = true;  // until the server stops
  serveur_->regler_panne("muet", muet);
  Panne goutte;
  goutte.corps = "jamais";
  goutte.delai_corps = 60s;
  serveur_->regler_panne("corps-trop-lent", goutte);
  auto c = client({2s, 2s, 2s});

  auto reponse = c.envoyer(serveur_->adresse() + "lent", PLAFOND);
  ASSERT_TRUE(reponse.has_value()) << reponse.error();
  EXPECT_EQ(reponse->lire_corps(), "fin");

  const auto debut = std::chrono::steady_clock::now();
  const auto sans_tete = c.envoyer(serveur_->adresse() + "muet", PLAFOND);
  ASSERT_FALSE(sans_tete.has_value());
  EXPECT_EQ(sans_tete.error(), "error sending request for url (" + serveur_->adresse() + "muet)");
  EXPECT_LT(std::chrono::steady_clock::now() - debut, 10s);

  auto trop_lent = c.envoyer(serveur_->adresse() + "corps-trop-lent", PLAFOND);
  ASSERT_TRUE(trop_lent.has_value());
  EXPECT_EQ(trop_lent->lire_corps(), echec(std::string(PHRASE_CORPS)));
}

TEST_F(ClientHttpTest, CorpsInterrompu) {
  Panne coupe;
  coupe.corps = std::string(10000, 'x');
  coupe.couper_apres = 100;
  serveur_->regler_panne("coupe", coupe);
  auto c = client({1s, 2s, 2s});
  auto reponse = c.envoyer(serveur_->adresse() + "coupe", PLAFOND);
  ASSERT_TRUE(reponse.has_value());
  EXPECT_EQ(reponse->lire_corps(), echec(std::string(PHRASE_CORPS)));
}

// Six threads share one client: their requests run at the same time (six
// answers held back two seconds each end well before twelve seconds), and
// the six connections then serve every later request.
TEST_F(ClientHttpTest, SixFilsUnClient) {
  constexpr int FILS = 6, PAR_FIL = 10;
  for (int i = 0; i < PAR_FIL; ++i) servir("m" + std::to_string(i), std::string(1000 + i, 'm'));
  Panne retenue;
  retenue.corps = "r";
  retenue.delai_entete = 2s;
  serveur_->regler_panne("retenue", retenue);
  auto c = client({5s, 20s, 20s});
  std::vector<std::string> erreurs(FILS);
  const auto debut = std::chrono::steady_clock::now();
  {
    std::vector<std::jthread> fils;
    for (int f = 0; f < FILS; ++f) {
      fils.emplace_back([&, f] {
        auto r = c.envoyer(serveur_->adresse() + "retenue", PLAFOND);
        if (!r || r->lire_corps() != "r") erreurs[f] = "retenue";
      });
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - debut, 8s);
  {
    std::vector<std::jthread> fils;
    for (int f = 0; f < FILS; ++f) {
      fils.emplace_back([&, f] {
        for (int i = 0; i < PAR_FIL; ++i) {
          auto r = c.envoyer(serveur_->adresse() + "m" + std::to_string(i), PLAFOND);
          if (!r) {
            erreurs[f] = r.error();
            return;
          }
          if (r->lire_corps() != std::string(1000 + i, 'm')) {
            erreurs[f] = "corps";
            return;
          }
        }
      });
    }
  }
  for (const auto& e : erreurs) EXPECT_EQ(e, "");
  EXPECT_EQ(serveur_->requetes_totales(), static_cast<std::uint64_t>(FILS + FILS * PAR_FIL));
  EXPECT_EQ(serveur_->connexions(), static_cast<std::uint64_t>(FILS));
}

// No more than the cap is ever held: a body announced longer is refused
// before its first byte (the server would hold it back for a minute), one
// that grows longer is ended where it passes the cap.
TEST_F(ClientHttpTest, CorpsBorneParLePlafond) {
  constexpr std::uint64_t CAP = 1000;
  struct Cas {
    const char* chemin;
    std::string corps;
    bool fragmente;
    bool sans_fin;
    bool trop_long;
  };
  const Cas cas[] = {
      {"juste", std::string(CAP, 'j'), false, false, false},
      {"juste-fragmente", std::string(CAP, 'j'), true, false, false},
      {"un-de-trop", std::string(CAP + 1, 'u'), false, false, true},
      {"un-de-trop-fragmente", std::string(CAP + 1, 'u'), true, false, true},
      {"sans-fin", "abc", false, true, true},
      {"sans-fin-fragmente", "abc", true, true, true},
  };
  for (const Cas& c : cas) {
    Panne p;
    p.corps = c.corps;
    p.fragmente = c.fragmente;
    p.sans_fin = c.sans_fin;
    serveur_->regler_panne(c.chemin, p);
  }
  Panne retenu;
  retenu.corps = "abc";
  retenu.sans_fin = true;
  retenu.delai_corps = 60s;
  serveur_->regler_panne("annonce-retenue", retenu);

  auto client_ = client({5s, 60s, 60s});
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.chemin);
    auto reponse = client_.envoyer(serveur_->adresse() + c.chemin, CAP);
    ASSERT_TRUE(reponse.has_value()) << reponse.error();
    const auto corps = reponse->lire_corps();
    EXPECT_EQ(reponse->trop_long(), c.trop_long);
    EXPECT_EQ(corps, c.trop_long ? Resultat<std::string>(echec(std::string(PHRASE_CORPS))) : c.corps);
  }
  const auto debut = std::chrono::steady_clock::now();
  auto reponse = client_.envoyer(serveur_->adresse() + "annonce-retenue", CAP);
  ASSERT_TRUE(reponse.has_value()) << reponse.error();
  EXPECT_EQ(reponse->lire_corps(), echec(std::string(PHRASE_CORPS)));
  EXPECT_TRUE(reponse->trop_long());
  EXPECT_LT(std::chrono::steady_clock::now() - debut, 30s);
  // The client is still good for the next request.
  auto encore = client_.envoyer(serveur_->adresse() + "juste", CAP);
  ASSERT_TRUE(encore.has_value());
  EXPECT_EQ(encore->lire_corps(), std::string(CAP, 'j'));
}

// Trailer fields of a chunked body never pass for head fields, whether the
// body has been read or not.
TEST_F(ClientHttpTest, LesChampsDeFinNeSontPasDesEntetes) {
  Panne p;
  p.corps = "corps";
  p.sans_date = true;
  p.fin_fragmente = {{"Date", "Mon, 21 Dec 2026 11:00:00 GMT"}, {"X-Fin", "1"}};
  serveur_->regler_panne("fin", p);
  auto c = client({5s, 10s, 10s});
  for (const bool lu : {false, true}) {
    auto reponse = c.envoyer(serveur_->adresse() + "fin", PLAFOND);
    ASSERT_TRUE(reponse.has_value()) << reponse.error();
    if (lu) {
      EXPECT_EQ(reponse->lire_corps(), "corps");
    }
    EXPECT_EQ(reponse->entete("Date"), std::nullopt) << lu;
    EXPECT_EQ(reponse->entete("X-Fin"), std::nullopt) << lu;
    EXPECT_EQ(reponse->entete("Transfer-Encoding"), "chunked");
  }
}

}  // namespace
}  // namespace lanceur
