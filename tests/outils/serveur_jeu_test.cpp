/*
 * Checks the test game server over real loopback HTTP: cpp-httplib clients ask for paths, and the
 * answers, counters and journal are compared with what lies on disk. For the fixture's tests,
 * SetUp publishes a small made-up game into a folder and starts a server on it. Fault tests then
 * attach a Panne to a path with regler_panne before sending a request, and look at the status,
 * headers, bytes received or elapsed time. Paths given to the server's own methods have no leading
 * slash, while request targets do. The last two tests start servers without the fixture, to check
 * ports and a missing root.
 */
#include "serveur/serveur_jeu_test.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <thread>

#include "main/services/empreinte.h"
#include "octets_test.h"
#include "publication/publication.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ecrire_fichier;
using Horloge = std::chrono::steady_clock;

class ServeurJeu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixed seeds give the same bytes on each run, and two different seeds keep the files from
    // sharing content. The game must be on disk before publier reads it.
    ecrire_fichier(jeu_ / "Cloudmere.exe", test::octets_aleatoires(30'000, 11));
    ecrire_fichier(jeu_ / "donnees/monde.pak", test::octets_aleatoires(400'000, 12));
    // Not part of the game: a seven-byte file put straight into the served tree, short enough for
    // tests to reason about single bytes.
    ecrire_fichier(arbre_ / "lisez-moi.txt", "Bonjour");
    OptionsPublication o;
    o.version = "3.0";
    o.tailles = {4 * 1024, 16 * 1024, 64 * 1024};
    auto publication = publier(jeu_.chemin(), arbre_.chemin(), o);
    ASSERT_TRUE(publication) << publication.error();
    manifeste_ = publication->manifeste;
    auto serveur = ServeurJeuTest::demarrer(arbre_.chemin());
    ASSERT_TRUE(serveur) << serveur.error();
    serveur_ = std::move(*serveur);
  }

  // Each call gives a separate client with its own connection, kept open between requests, so
  // tests can predict connexions(). Tests about slowness replace the five-second read timeout.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", serveur_->port());
    c.set_read_timeout(5, 0);
    c.set_keep_alive(true);
    return c;
  }

  // The body of a 200 answer, or a failure of the test.
  std::string lire(httplib::Client& c, const std::string& chemin) {
    // The slash is added here, so callers pass the same slash-free path they give to requetes() or
    // regler_panne(). A transport failure returns an empty string, while a wrong status is
    // recorded and its body still returned.
    auto reponse = c.Get("/" + chemin);
    if (!reponse) {
      ADD_FAILURE() << chemin << ": " << httplib::to_string(reponse.error());
      return {};
    }
    EXPECT_EQ(reponse->status, 200) << chemin;
    return reponse->body;
  }

  test::DossierTemporaire jeu_{"jeu"};
  test::DossierTemporaire arbre_{"arbre"};
  Manifeste manifeste_;
  // Declared last, so it is destroyed first, before the folder it serves is removed.
  std::unique_ptr<ServeurJeuTest> serveur_;
};

TEST_F(ServeurJeu, ServirLeJeuPublie) {
  EXPECT_EQ(serveur_->adresse(), "http://127.0.0.1:" + std::to_string(serveur_->port()) + "/");
  auto c = client();
  EXPECT_EQ(lire(c, "version.json"), R"({"version":"3.0","manifeste":"manifeste-3.0.json"})");
  EXPECT_EQ(lire(c, "manifeste-3.0.json"), test::lire_fichier(arbre_ / "manifeste-3.0.json"));
  std::size_t morceaux = 0;
  for (const Fichier& f : manifeste_.fichiers) {
    std::string contenu;
    for (const Morceau& m : f.morceaux) {
      // A piece is named by the hash of its decompressed content, so it is unpacked before
      // hashing. The assertion stops the test before an empty optional is dereferenced.
      auto piece = test::decompresser(lire(c, chemin_morceau(m.h)), m.t);
      ASSERT_TRUE(piece);
      EXPECT_EQ(calculer_empreinte(*piece), m.h);
      contenu += *piece;
      ++morceaux;
    }
    // Pieces joined in manifest order must rebuild the source file exactly.
    EXPECT_EQ(contenu, test::lire_fichier(jeu_ / f.chemin));
  }
  EXPECT_GT(morceaux, 10u);
  EXPECT_EQ(serveur_->requetes("version.json"), 1u);
  EXPECT_EQ(serveur_->requetes(chemin_morceau(manifeste_.fichiers[1].morceaux[0].h)), 1u);
  // One request per piece, plus version.json and the manifest.
  EXPECT_EQ(serveur_->requetes_totales(), morceaux + 2);
  // One client, one kept-alive connection.
  EXPECT_EQ(serveur_->connexions(), 1u);
}

TEST_F(ServeurJeu, CheminsHorsArbreEtAbsents) {
  // Placed beside the served folder, so a request that climbed one level would find a real file
  // and answer 200 instead of 404.
  ecrire_fichier(arbre_.chemin().parent_path() / "secret-hors-arbre", "secret");
  auto c = client();
  for (const char* chemin :
       {"/absent.json", "/morceaux", "/", "/../secret-hors-arbre", "/%2e%2e/secret-hors-arbre"}) {
    auto reponse = c.Get(chemin);
    ASSERT_TRUE(reponse) << chemin;
    EXPECT_EQ(reponse->status, 404) << chemin;
    EXPECT_EQ(reponse->body, "") << chemin;
  }
  // It lies outside both temporary folders, so their destructors wouldn't remove it.
  fs::remove(arbre_.chemin().parent_path() / "secret-hors-arbre");
}

TEST_F(ServeurJeu, CompteursEtJournal) {
  {
    // Requests go out one after the other, which fixes the journal's order: a, b, a, b. The block
    // closes both clients before the counters are read.
    auto a = client();
    auto b = client();
    lire(a, "version.json");
    lire(b, "version.json");
    lire(a, "lisez-moi.txt");
    EXPECT_EQ(b.Get("/absent")->status, 404);
  }
  EXPECT_EQ(serveur_->connexions(), 2u);
  EXPECT_EQ(serveur_->requetes("version.json"), 2u);
  // A request answered 404 is counted under its path like the others.
  EXPECT_EQ(serveur_->requetes("absent"), 1u);
  EXPECT_EQ(serveur_->requetes("jamais"), 0u);
  EXPECT_EQ(serveur_->requetes_totales(), 4u);
  const auto journal = serveur_->journal();
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[2].methode, "GET");
  EXPECT_EQ(journal[2].chemin, "lisez-moi.txt");
  // Entries 0 and 2 come from client a over one kept connection, entry 1 from client b. Both
  // clients run on the same host, so the address has to tell connections apart, not just machines.
  EXPECT_EQ(journal[0].adresse_distante, journal[2].adresse_distante);
  EXPECT_NE(journal[0].adresse_distante, journal[1].adresse_distante);
  bool agent = false;
  for (const auto& [nom, valeur] : journal[0].entetes)
    agent |= (nom == "User-Agent" && valeur.starts_with("cpp-httplib"));
  EXPECT_TRUE(agent);

  serveur_->remettre_compteurs();
  EXPECT_EQ(serveur_->requetes_totales(), 0u);
  EXPECT_EQ(serveur_->connexions(), 0u);
  EXPECT_TRUE(serveur_->journal().empty());
}

TEST_F(ServeurJeu, StatutsEchecsEtCorps) {
  auto c = client();
  Panne statut;
  statut.statut = 500;
  // The file exists, yet the fault's status replaces the answer and no file content comes with it.
  serveur_->regler_panne("version.json", statut);
  auto reponse = c.Get("/version.json");
  ASSERT_TRUE(reponse);
  EXPECT_EQ(reponse->status, 500);
  EXPECT_EQ(reponse->body, "");

  statut.statut = 302;
  statut.corps = "ailleurs";
  statut.entetes = {{"Location", "/autre.json"}};
  serveur_->regler_panne("version.json", statut);
  reponse = c.Get("/version.json");
  ASSERT_TRUE(reponse);
  // The client doesn't follow redirects unless told to, so the 302 itself is visible here.
  EXPECT_EQ(reponse->status, 302);
  EXPECT_EQ(reponse->body, "ailleurs");
  EXPECT_EQ(reponse->get_header_value("Location"), "/autre.json");

  serveur_->retirer_panne("version.json");
  EXPECT_EQ(lire(c, "version.json"), test::lire_fichier(arbre_ / "version.json"));

  // A replacement body, even for a path with no file.
  Panne corps;
  // With no status set the answer stays 200, which lire checks.
  corps.corps = "[\"nouvelle\"]";
  serveur_->regler_panne("nouvelles.json", corps);
  EXPECT_EQ(lire(c, "nouvelles.json"), "[\"nouvelle\"]");
  // The root itself, which the launcher fetches for an empty manifest name.
  serveur_->regler_panne("", corps);
  EXPECT_EQ(lire(c, ""), "[\"nouvelle\"]");

  // N failures before success, counted per path under a prefix key, afresh
  // when the fault is set again.
  Panne echecs;
  echecs.echecs = 2;
  echecs.statut_echec = 429;
  serveur_->regler_panne("morceaux/*", echecs);
  const std::string a = chemin_morceau(manifeste_.fichiers[0].morceaux[0].h);
  const std::string b = chemin_morceau(manifeste_.fichiers[1].morceaux[0].h);
  // Each path has its own count of two failures: a fails, b fails, a fails, then a succeeds on its
  // third request; b still owes one failure before it succeeds. A count shared by the prefix would
  // have let a's second request through.
  EXPECT_EQ(c.Get("/" + a)->status, 429);
  EXPECT_EQ(c.Get("/" + b)->status, 429);
  EXPECT_EQ(c.Get("/" + a)->status, 429);
  EXPECT_EQ(c.Get("/" + a)->status, 200);
  EXPECT_EQ(c.Get("/" + b)->status, 429);
  EXPECT_EQ(c.Get("/" + b)->status, 200);
  EXPECT_EQ(lire(c, "version.json"), test::lire_fichier(arbre_ / "version.json"));
  // An exact key wins over the prefix.
  Panne exact;
  exact.statut = 410;
  serveur_->regler_panne(a, exact);
  EXPECT_EQ(c.Get("/" + a)->status, 410);
  // Setting the fault again restarts the counts: b had already used up its two failures and now
  // fails once more.
  serveur_->regler_panne("morceaux/*", echecs);
  EXPECT_EQ(c.Get("/" + b)->status, 429);
  // Clears the exact key and the prefix together. b had one failure left, so its 200 shows that
  // the prefix fault is gone.
  serveur_->retirer_pannes();
  EXPECT_EQ(c.Get("/" + a)->status, 200);
  EXPECT_EQ(c.Get("/" + b)->status, 200);
  // Requests for a: 429, 429, 200, 410, 200. Setting or removing faults doesn't reset the
  // counters.
  EXPECT_EQ(serveur_->requetes(a), 5u);
}

TEST_F(ServeurJeu, OctetCorrompu) {
  auto c = client();
  Panne panne;
  panne.octet_corrompu = 3;
  serveur_->regler_panne("lisez-moi.txt", panne);
  std::string attendu = "Bonjour";
  // The index counts from zero, so 3 is the "j", and all its bits are flipped: 0x6a becomes 0x95.
  // The length doesn't change.
  attendu[3] = static_cast<char>(~attendu[3]);
  EXPECT_EQ(lire(c, "lisez-moi.txt"), attendu);
  panne.octet_corrompu = 7;  // past the end: unchanged
  serveur_->regler_panne("lisez-moi.txt", panne);
  EXPECT_EQ(lire(c, "lisez-moi.txt"), "Bonjour");
}

TEST_F(ServeurJeu, EnteteDate) {
  auto c = client();
  auto reponse = c.Get("/version.json");
  ASSERT_TRUE(reponse);
  EXPECT_EQ(reponse->get_header_value_count("Date"), 1u);
  EXPECT_TRUE(reponse->get_header_value("Date").ends_with(" GMT"));
  // The HTTP date form has a fixed width: "Sun, 06 Nov 1994 08:49:37 GMT" is 29 characters.
  EXPECT_EQ(reponse->get_header_value("Date").size(), 29u);

  Panne sans;
  sans.sans_date = true;
  serveur_->regler_panne("version.json", sans);
  reponse = c.Get("/version.json");
  ASSERT_TRUE(reponse);
  EXPECT_FALSE(reponse->has_header("Date"));

  Panne donnees;
  donnees.dates = {"Sun, 06 Nov 1994 08:49:37 GMT", "  deuxième\t"};
  serveur_->regler_panne("version.json", donnees);
  reponse = c.Get("/version.json");
  ASSERT_TRUE(reponse);
  // Two, not three: the given values replace the server's own date. The second one is only
  // counted; its text isn't compared.
  ASSERT_EQ(reponse->get_header_value_count("Date"), 2u);
  EXPECT_EQ(reponse->get_header_value("Date", 0), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST_F(ServeurJeu, CoupureAuMilieuDuCorps) {
  const std::string piece = chemin_morceau(manifeste_.fichiers[1].morceaux[0].h);
  Panne panne;
  panne.couper_apres = 100;
  serveur_->regler_panne(piece, panne);
  auto c = client();
  std::string recu;
  // A receiver is needed because a failed request returns no response object; the bytes that came
  // before the cut survive only in recu.
  auto reponse = c.Get("/" + piece, [&](const char* donnees, std::size_t n) {
    recu.append(donnees, n);
    return true;
  });
  EXPECT_FALSE(reponse);
  EXPECT_EQ(recu, test::lire_fichier(arbre_ / piece).substr(0, 100));
  // The next request needs a new connection and gets the whole piece.
  serveur_->retirer_panne(piece);
  EXPECT_EQ(lire(c, piece), test::lire_fichier(arbre_ / piece));
  EXPECT_EQ(serveur_->connexions(), 2u);
}

TEST_F(ServeurJeu, CorpsFragmente) {
  const std::string piece = chemin_morceau(manifeste_.fichiers[1].morceaux[0].h);
  const std::string attendu = test::lire_fichier(arbre_ / piece);
  Panne panne;
  panne.fragmente = true;
  // Body bytes per write, so the client has to join several chunks.
  panne.filet = 1000;
  serveur_->regler_panne(piece, panne);
  auto c = client();
  auto reponse = c.Get("/" + piece);
  ASSERT_TRUE(reponse);
  EXPECT_EQ(reponse->body, attendu);
  EXPECT_FALSE(reponse->has_header("Content-Length"));
  EXPECT_EQ(reponse->get_header_value("Transfer-Encoding"), "chunked");

  // The fragment settings remain in force, so the cut falls inside the third write: 1000 + 1000 +
  // 500. It counts body bytes, without the chunk framing.
  panne.couper_apres = 2500;
  serveur_->regler_panne(piece, panne);
  std::string recu;
  reponse = c.Get("/" + piece, [&](const char* donnees, std::size_t n) {
    recu.append(donnees, n);
    return true;
  });
  EXPECT_FALSE(reponse);
  EXPECT_EQ(recu, attendu.substr(0, 2500));
}

TEST_F(ServeurJeu, DelaisEtFilet) {
  Panne entete;
  entete.delai_entete = 150ms;
  serveur_->regler_panne("version.json", entete);
  auto c = client();
  auto debut = Horloge::now();
  EXPECT_EQ(lire(c, "version.json"), test::lire_fichier(arbre_ / "version.json"));
  // Only a lower bound is checked: a loaded machine may take longer, never less.
  EXPECT_GE(Horloge::now() - debut, 150ms);

  // A client that waits less than the delay gives up before the head.
  entete.delai_entete = 10s;
  serveur_->regler_panne("version.json", entete);
  auto presse = client();
  // Seconds, then microseconds: 0.2 s. The 5 s bound below lies far from both this and the 10 s
  // delay, so a slow machine doesn't blur the result.
  presse.set_read_timeout(0, 200'000);
  debut = Horloge::now();
  auto reponse = presse.Get("/version.json");
  EXPECT_FALSE(reponse);
  EXPECT_LT(Horloge::now() - debut, 5s);

  // A delay after the head: the status arrives, the body doesn't in time.
  Panne corps;
  corps.delai_corps = 10s;
  serveur_->regler_panne("lisez-moi.txt", corps);
  int statut = 0;
  auto lent = client();
  lent.set_read_timeout(0, 300'000);
  reponse = lent.Get(
      "/lisez-moi.txt",
      [&](const httplib::Response& r) {
        // Runs as soon as the head is in, which keeps the status even though the request as a
        // whole fails.
        statut = r.status;
        return true;
      },
      [](const char*, std::size_t) { return true; });
  EXPECT_FALSE(reponse);
  EXPECT_EQ(statut, 200);

  // Trickle: the whole body, in pieces, paused in between.
  Panne filet;
  // Seven bytes, two at a time, go out as 2 + 2 + 2 + 1; three pauses of 40 ms make the 120 ms
  // below.
  filet.filet = 2;
  filet.pause_filet = 40ms;
  serveur_->regler_panne("lisez-moi.txt", filet);
  auto patient = client();
  debut = Horloge::now();
  EXPECT_EQ(lire(patient, "lisez-moi.txt"), "Bonjour");
  EXPECT_GE(Horloge::now() - debut, 120ms);  // four writes, three pauses
}

TEST_F(ServeurJeu, ArretPendantUneAttente) {
  Panne panne;
  panne.delai_entete = 60s;
  serveur_->regler_panne("version.json", panne);
  auto demande = std::async(std::launch::async, [this] {
    auto c = client();
    // Both this timeout and the 60 s delay far exceed the 3 s allowed for the stop, so neither can
    // end the wait in its place.
    c.set_read_timeout(30, 0);
    return static_cast<bool>(c.Get("/version.json"));
  });
  // Without this, the stop could come before the request had reached the server and would
  // interrupt nothing.
  ASSERT_TRUE(serveur_->attendre_requetes("version.json", 1, 5s));
  EXPECT_FALSE(serveur_->attendre_requetes("version.json", 2, 10ms));
  const auto debut = Horloge::now();
  serveur_->arreter();
  EXPECT_LT(Horloge::now() - debut, 3s);
  demande.get();
  serveur_->arreter();  // again: nothing
}

// A held answer waits for the test, not for a time: it goes out once its
// Panne changes, and a stop ends the wait too.
TEST_F(ServeurJeu, RetenueJusquAuChangementDePanne) {
  Panne retenue;
  retenue.retenir = true;
  serveur_->regler_panne("version.json", retenue);
  auto demander = [this] {
    return std::async(std::launch::async, [this] {
      auto c = client();
      c.set_read_timeout(30, 0);
      const auto r = c.Get("/version.json");
      // A transport failure becomes -1, so it can't be mistaken for an HTTP status.
      return r ? r->status : -1;
    });
  };
  auto premiere = demander();
  ASSERT_TRUE(serveur_->attendre_requetes("version.json", 1, 5s));
  serveur_->regler_panne("lisez-moi.txt", Panne{});  // another path's change releases nothing
  EXPECT_EQ(premiere.wait_for(0s), std::future_status::timeout);
  serveur_->retirer_panne("version.json");
  EXPECT_EQ(premiere.get(), 200);

  serveur_->regler_panne("version.json", retenue);
  auto seconde = demander();
  // The count still includes the first request, so the second one makes it 2.
  ASSERT_TRUE(serveur_->attendre_requetes("version.json", 2, 5s));
  serveur_->arreter();
  // Either a broken connection or another status will do; only the normal answer is ruled out.
  EXPECT_NE(seconde.get(), 200);
}

TEST(ServeurJeuSansArbre, PortsDistinctsEtRacineAbsente) {
  test::DossierTemporaire vide;
  // A root that doesn't exist doesn't prevent the start; its files are simply answered 404.
  auto a = ServeurJeuTest::demarrer(vide / "absent");
  auto b = ServeurJeuTest::demarrer(vide.chemin());
  ASSERT_TRUE(a && b);
  EXPECT_NE((*a)->port(), (*b)->port());
  httplib::Client c("127.0.0.1", (*a)->port());
  EXPECT_EQ(c.Get("/version.json")->status, 404);
}

// A port in use is refused, never shared: with port sharing the second
// server would answer half of the first one's clients.
TEST(ServeurJeuSansArbre, UnPortPrisEstRefuse) {
  test::DossierTemporaire arbre;
  ecrire_fichier(arbre / "version.json", "premier");
  auto premier = ServeurJeuTest::demarrer(arbre.chemin());
  ASSERT_TRUE(premier);
  OptionsServeur options;
  options.port = (*premier)->port();
  test::DossierTemporaire vide;
  const auto second = ServeurJeuTest::demarrer(vide.chemin(), options);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(),
            "can't listen on 127.0.0.1 port " + std::to_string(options.port) + ": it is taken");
  // Each turn opens a new connection. If two servers split the clients evenly, all twenty reaching
  // the first would be about a one in a million chance.
  for (int i = 0; i < 20; ++i) {
    httplib::Client c("127.0.0.1", options.port);
    const auto r = c.Get("/version.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "premier");
  }
  // Once the first one has stopped, the port is free again at once.
  (*premier)->arreter();
  EXPECT_TRUE(ServeurJeuTest::demarrer(vide.chemin(), options));
}

}  // namespace
}  // namespace lanceur
