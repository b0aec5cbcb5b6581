#include "installation/client_http.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "serveur_http_local.h"

namespace lanceur {
namespace {

using namespace std::chrono_literals;

ClientHttp client(DelaisClient delais) {
  auto c = ClientHttp::creer(delais);
  EXPECT_TRUE(c.has_value());
  return std::move(*c);
}

TEST(ClientHttp, EnteteEtCorpsSepares) {
  test::ServeurHttpLocal serveur;
  serveur.publier("/a", test::Ressource("bonjour").entete("Date", "Mon, 21 Dec 2026 11:00:00 GMT"));
  serveur.publier("/introuvable", test::Ressource("non", 404));
  auto c = creer_client_rapide();
  ASSERT_TRUE(c.has_value());

  auto reponse = c->envoyer(serveur.base() + "a");
  ASSERT_TRUE(reponse.has_value()) << reponse.error();
  EXPECT_EQ(reponse->statut(), 200);
  EXPECT_EQ(reponse->entete("date"), "Mon, 21 Dec 2026 11:00:00 GMT");
  EXPECT_EQ(reponse->entete("x-absent"), std::nullopt);
  EXPECT_EQ(reponse->lire_corps(), "bonjour");
  EXPECT_EQ(reponse->lire_corps(), echec(std::string(PHRASE_CORPS)));

  // A status decided on without reading the body leaves the client usable.
  auto absente = c->envoyer(serveur.base() + "introuvable");
  ASSERT_TRUE(absente.has_value());
  EXPECT_EQ(absente->statut(), 404);
  auto encore = c->envoyer(serveur.base() + "a");
  ASSERT_TRUE(encore.has_value());
  EXPECT_EQ(encore->lire_corps(), "bonjour");
  EXPECT_EQ(serveur.agents(), std::set<std::string>{"lanceur-nuvolane/0.4.0"});
}

TEST(ClientHttp, RedirectionNonSuivie) {
  test::ServeurHttpLocal serveur;
  serveur.publier("/r", test::Ressource("", 302).entete("Location", "/a"));
  serveur.publier("/a", test::Ressource("ailleurs"));
  auto c = creer_client_transfert();
  ASSERT_TRUE(c.has_value());
  auto reponse = c->envoyer(serveur.base() + "r");
  ASSERT_TRUE(reponse.has_value());
  EXPECT_EQ(reponse->statut(), 302);
  EXPECT_EQ(serveur.requetes("/a"), 0u);
}

TEST(ClientHttp, AdressesInutilisables) {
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
    const auto r = c->envoyer(cas.adresse);
    ASSERT_FALSE(r.has_value()) << cas.adresse;
    EXPECT_EQ(r.error(), cas.erreur) << cas.adresse;
  }
}

TEST(ClientHttp, PersonneALEcoute) {
  std::string base;
  {
    test::ServeurHttpLocal ferme;
    base = ferme.base();
  }
  auto c = client({1s, 2s, 2s});
  const auto r = c.envoyer(base + "x y");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "error sending request for url (" + base + "x%20y)");
}

// The head has its own limit; the body gets the same length again, counted
// from the start of its read.
TEST(ClientHttp, DelaisDeLEntetePuisDuCorps) {
  test::ServeurHttpLocal serveur;
  serveur.publier("/lent", test::Ressource("fin").delais(600ms, 600ms));
  serveur.publier("/muet", test::Ressource("jamais").delais(5s, 0ms));
  serveur.publier("/corps-trop-lent", test::Ressource("jamais").delais(0ms, 5s));
  auto c = client({1s, 1000ms, 1000ms});

  auto lent = c.envoyer(serveur.base() + "lent");
  ASSERT_TRUE(lent.has_value()) << lent.error();
  EXPECT_EQ(lent->lire_corps(), "fin");

  const auto debut = std::chrono::steady_clock::now();
  const auto muet = c.envoyer(serveur.base() + "muet");
  ASSERT_FALSE(muet.has_value());
  EXPECT_EQ(muet.error(), "error sending request for url (" + serveur.base() + "muet)");
  EXPECT_LT(std::chrono::steady_clock::now() - debut, 3s);

  auto trop_lent = c.envoyer(serveur.base() + "corps-trop-lent");
  ASSERT_TRUE(trop_lent.has_value());
  EXPECT_EQ(trop_lent->lire_corps(), echec(std::string(PHRASE_CORPS)));
}

// Six threads share one client: their requests run at the same time, and
// each connection serves many requests.
TEST(ClientHttp, SixFilsUnClient) {
  test::ServeurHttpLocal serveur;
  constexpr int FILS = 6, PAR_FIL = 10;
  for (int i = 0; i < PAR_FIL; ++i)
    serveur.publier("/m" + std::to_string(i), test::Ressource(std::string(1000 + i, 'm')));
  serveur.exiger_simultanees(FILS);
  auto c = client({5s, 20s, 20s});
  std::vector<std::string> erreurs(FILS);
  {
    std::vector<std::jthread> fils;
    for (int f = 0; f < FILS; ++f) {
      fils.emplace_back([&, f] {
        for (int i = 0; i < PAR_FIL; ++i) {
          auto r = c.envoyer(serveur.base() + "m" + std::to_string(i));
          if (!r) {
            erreurs[f] = r.error();
            return;
          }
          const auto corps = r->lire_corps();
          if (corps != std::string(1000 + i, 'm')) {
            erreurs[f] = "corps";
            return;
          }
        }
      });
    }
  }
  for (const auto& e : erreurs) EXPECT_EQ(e, "");
  EXPECT_EQ(serveur.simultanees_max(), static_cast<std::size_t>(FILS));
  EXPECT_EQ(serveur.requetes(), static_cast<std::size_t>(FILS * PAR_FIL));
  EXPECT_EQ(serveur.connexions(), static_cast<std::size_t>(FILS));
}

}  // namespace
}  // namespace lanceur
