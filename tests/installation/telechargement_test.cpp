/*
 * Runs the piece download against a local HTTP server that publishes a small game and can be told,
 * path by path, to misbehave. Each test asks for one piece with telecharger_morceau or a whole
 * list with telecharger_morceaux, then judges the outcome by the server's request counts, the
 * recorded pauses, the progress reports and the files in the cache. Pauses go into a vector
 * instead of being slept, so the retry schedule is checked without waiting for it. Tests that
 * fetch a single piece create the cache folder themselves; the list download creates its own.
 */
#include "installation/telechargement.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "installation/adresse_serveur.h"
#include "jeu_publie.h"
#include "main/services/empreinte.h"
#include "main/services/langue.h"
#include "support/dossier_temporaire.h"
#include "systeme/dossiers_connus.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Telechargement : public ::testing::Test {
 protected:
  // Creating the client can fail, and a fatal assertion here keeps the test body from running with
  // an empty optional.
  void SetUp() override {
    auto c = creer_client_transfert();
    ASSERT_TRUE(c.has_value()) << c.error();
    client.emplace(std::move(*c));
    // The sizes matter: the first file must give at least two pieces, since a test takes
    // morceaux[1], and both files together more than twenty.
    publication = test::publier_jeu(
        tmp / "source", {{"Jeu.exe", test::octets(6000, 1)}, {"data/a.pak", test::octets(3000, 2)}}, "1");
    serveur = &test::serveur_propre();
  }

  // Pieces come out in manifest order, file after file, so index 0 is the first piece of the first
  // file. Nothing is deduplicated.
  std::vector<Morceau> tous_les_morceaux() const {
    std::vector<Morceau> r;
    for (const Fichier& f : publication.manifeste.fichiers)
      r.insert(r.end(), f.morceaux.begin(), f.morceaux.end());
    return r;
  }

  // Declared first because the cache path is built from it; members are initialised in declaration
  // order.
  test::DossierTemporaire tmp;
  // Neither "jeu" nor the folder below it exists at the start, so a test can put a plain file in
  // the way of their creation.
  fs::path cache = tmp / "jeu" / "lanceur-telechargement";
  std::optional<ClientHttp> client;
  Publication publication;
  // Not owned: it points at the server object that test::serveur_propre() hands out by reference.
  ServeurJeuTest* serveur = nullptr;
  std::vector<std::chrono::seconds> pauses;
  // Stands in for the real wait between attempts and returns at once. Both callbacks capture this
  // and write into vectors declared just before them.
  Attente noter_pause = [this](std::chrono::seconds s) { pauses.push_back(s); };
  std::vector<Progression> rapports;
  SuiviProgression suivi{[this](Progression p) { rapports.push_back(std::move(p)); }};
};

TEST_F(Telechargement, UnMorceauArriveSousSonNomFinal) {
  const Morceau m = publication.manifeste.fichiers[0].morceaux[0];
  fs::create_directories(cache);
  ASSERT_TRUE(telecharger_morceau(*client, m, cache, noter_pause).has_value());
  // The cache holds the compressed bytes exactly as served, nothing else.
  EXPECT_EQ(test::lire_fichier(cache / (m.h + ".zst")),
            test::lire_fichier(serveur->racine() / test::chemin_requete(m)));
  EXPECT_EQ(fs::file_size(cache / (m.h + ".zst")), m.z);
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
  // The count runs over the whole test: it must read 1 here and still 1 after the second call,
  // which finds the final name taken and asks for nothing.
  EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 1u);
  // Present already: no request at all, whatever the file holds.
  test::ecrire_fichier(cache / (m.h + ".zst"), "");
  ASSERT_TRUE(telecharger_morceau(*client, m, cache, noter_pause).has_value());
  EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 1u);
  EXPECT_TRUE(pauses.empty());
}

TEST_F(Telechargement, EssaisRepetesPuisReussite) {
  const Morceau m = publication.manifeste.fichiers[0].morceaux[1];
  fs::create_directories(cache);
  // The first two answers are 503 and the third is the piece: three requests, with a pause of 2 s
  // after the first failure and 4 s after the second.
  serveur->regler_panne(test::chemin_requete(m), [] {
    Panne p;
    p.echecs = 2;
    p.statut_echec = 503;
    return p;
  }());
  ASSERT_TRUE(telecharger_morceau(*client, m, cache, noter_pause).has_value());
  EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 3u);
  EXPECT_EQ(pauses, (std::vector<std::chrono::seconds>{2s, 4s}));
}

TEST_F(Telechargement, QuatreEssaisEtLeDernierTexte) {
  const Morceau m = publication.manifeste.fichiers[0].morceaux[0];
  fs::create_directories(cache);
  const std::string autre = test::octets(m.t, 99);  // right length, wrong hash
  struct Cas {
    Panne panne;
    std::string texte;
  };
  // The second and third cases differ in what is wrong: `autre` has the announced length but
  // another hash, and `autre + "x"` is one byte too long. Both give the same text. The two after
  // them don't decode at all, and there the decoder's own reason is quoted in parentheses.
  const std::vector<Cas> cas{
      {test::panne_reponse(404), "download failed: the server answers 404 Not Found"},
      {test::panne_reponse(200, test::compresser(autre)),
       "download failed: piece damaged during the transfer"},
      {test::panne_reponse(200, test::compresser(autre + "x")),
       "download failed: piece damaged during the transfer"},
      {test::panne_reponse(200, std::string("ceci n'est pas du zstd")),
       "download failed: unreadable piece (Unknown frame descriptor)"},
      {test::panne_reponse(200, std::string()), "download failed: unreadable piece (incomplete frame)"},
      {[] {
         Panne p;
         p.octet_corrompu = 8;
         return p;
       }(),
       ""},  // a flipped bit of the served piece: refused, whatever the wording
  };
  for (const Cas& c : cas) {
    // Every case uses the same path, so without this reset the counts would add up to 8, 12 and so
    // on.
    serveur->remettre_compteurs();
    serveur->regler_panne(test::chemin_requete(m), c.panne);
    pauses.clear();
    const auto r = telecharger_morceau(*client, m, cache, noter_pause);
    ASSERT_FALSE(r.has_value()) << c.texte;
    if (!c.texte.empty()) {
      EXPECT_EQ(r.error(), c.texte);
    }
    EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 4u) << c.texte;
    // Four attempts have three gaps, and the pause grows by 2 s each time. No pause follows the
    // last failure.
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds>{2s, 4s, 6s}));
    // Also a condition for the next case: a file left under the final name would make the next
    // call succeed without a request.
    EXPECT_FALSE(fs::exists(cache / (m.h + ".zst")));
  }
}

TEST_F(Telechargement, MessagesEnFrancais) {
  const Morceau m = publication.manifeste.fichiers[0].morceaux[0];
  fs::create_directories(cache);
  serveur->regler_panne(test::chemin_requete(m), test::panne_reponse(200, std::string()));
  ANGLAIS = false;
  const auto r = telecharger_morceau(*client, m, cache, noter_pause);
  // The language switch is global, so it goes back to English before the check, whatever the
  // result. In the expected text only the launcher's words are translated; the decoder's reason
  // stays in English.
  ANGLAIS = true;
  EXPECT_EQ(r.error(), "téléchargement impossible : morceau illisible (incomplete frame)");
}

// A local write failure isn't a transfer failure. The piece is fetched once, and asking the server
// again wouldn't help, so there is neither a second request nor a pause.
TEST_F(Telechargement, EcritureImpossibleSansNouvelEssai) {
  const Morceau m = publication.manifeste.fichiers[0].morceaux[0];
  // A folder under the temporary name: the write fails at once.
  fs::create_directories(cache / fmt::format("{}.part{}", m.h, id_processus()));
  const auto r = telecharger_morceau(*client, m, cache, noter_pause);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("can't write the file (")) << r.error();
  EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 1u);
  EXPECT_TRUE(pauses.empty());
}

TEST_F(Telechargement, PhaseCompleteAvecSixTravailleurs) {
  std::vector<Morceau> morceaux = tous_les_morceaux();
  ASSERT_GT(morceaux.size(), 20u);
  // One already cached: no request, still counted in the progress.
  fs::create_directories(cache);
  // These bytes are neither a valid frame nor `z` bytes long. The closing report must still reach
  // the total, so a cached piece counts for its published `z` and not for its size on disk.
  test::ecrire_fichier(cache / (morceaux[3].h + ".zst"), "déjà là");
  std::uint64_t total = 0;
  for (const Morceau& m : morceaux) total += m.z;

  ASSERT_TRUE(telecharger_morceaux(*client, morceaux, cache, suivi, noter_pause).has_value());
  for (std::size_t i = 0; i < morceaux.size(); ++i) {
    EXPECT_TRUE(fs::is_regular_file(cache / (morceaux[i].h + ".zst")));
    // Exactly one request per piece also shows that no two workers took the same one.
    EXPECT_EQ(serveur->requetes(test::chemin_requete(morceaux[i])), i == 3 ? 0u : 1u);
  }
  ASSERT_GE(rapports.size(), 2u);
  EXPECT_EQ(rapports.front(), (Progression{"telechargement", 0, total}));
  EXPECT_EQ(rapports.back(), (Progression{"telechargement", total, total}));
  for (const Progression& p : rapports) EXPECT_EQ(p.etape, "telechargement");
}

TEST_F(Telechargement, ListeVide) {
  // With nothing to fetch the folder is still created, and the opening and closing reports are
  // both sent, each 0 out of 0.
  ASSERT_TRUE(telecharger_morceaux(*client, {}, cache, suivi, noter_pause).has_value());
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_EQ(rapports, (std::vector<Progression>{{"telechargement", 0, 0}, {"telechargement", 0, 0}}));
}

TEST_F(Telechargement, UnMorceauEnEchecArreteLaPhase) {
  std::vector<Morceau> morceaux = tous_les_morceaux();
  // This refusal is permanent, so the piece uses up its attempts and its error becomes the result
  // of the whole phase.
  serveur->regler_panne(test::chemin_requete(morceaux[0]), test::panne_reponse(410));
  const auto r = telecharger_morceaux(*client, morceaux, cache, suivi, noter_pause);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "download failed: the server answers 410 Gone");
  EXPECT_FALSE(fs::exists(cache / (morceaux[0].h + ".zst")));
  // No report after the failure's: the last one is not the closing total.
  ASSERT_FALSE(rapports.empty());
  EXPECT_NE(rapports.back().fait, rapports.back().total);
  // Nothing half written is left under a final name.
  for (const auto& entree : fs::directory_iterator(cache)) {
    // Temporary names end in ".part" and the process id, so their extension isn't ".zst" and they
    // are passed over.
    if (entree.path().extension() != ".zst") continue;
    const std::string h = entree.path().stem().string();
    const auto m = std::find_if(morceaux.begin(), morceaux.end(), [&](const Morceau& x) { return x.h == h; });
    ASSERT_NE(m, morceaux.end());
    // Other pieces may have been finished before the phase stopped, how many depends on timing.
    // Each one found must decode to the piece its name announces.
    EXPECT_TRUE(decoder_morceau(test::lire_fichier(entree.path()), *m).has_value());
  }
}

TEST_F(Telechargement, DossierDuCacheImpossible) {
  // A plain file where the cache's parent should be makes the folder creation fail. That step
  // comes before the first report and the first request, hence the two zero checks.
  test::ecrire_fichier(tmp / "jeu", "un fichier, pas un dossier");
  const auto r = telecharger_morceaux(*client, tous_les_morceaux(), cache, suivi, noter_pause);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("download folder failed (")) << r.error();
  EXPECT_TRUE(rapports.empty());
  EXPECT_EQ(serveur->requetes_totales(), 0u);
}

TEST_F(Telechargement, MorceauQuiDepasseSaTailleRefuse) {
  Morceau m = publication.manifeste.fichiers[0].morceaux[0];
  std::string bombe;
  // Each frame is valid and expands to 1 MiB of zeros, so the 200 joined frames stand for 200 MiB
  // in a far smaller body. The result must be an ordinary refusal.
  const std::string trame = test::compresser(std::string(1 << 20, '\0'));
  for (int i = 0; i < 200; ++i) bombe += trame;
  fs::create_directories(cache);
  serveur->regler_panne(test::chemin_requete(m), test::panne_reponse(200, bombe));
  const auto r = telecharger_morceau(*client, m, cache, noter_pause);
  EXPECT_EQ(r.error(), "download failed: piece damaged during the transfer");
}

// The published `z` only counts progress and space: a body of any length a
// frame of `t` bytes can take is the piece, and anything longer is refused
// before it is held whole.
TEST_F(Telechargement, LeCorpsEstBorneParSaTailleDecodeeNonParZ) {
  const Morceau vrai = publication.manifeste.fichiers[0].morceaux[0];
  fs::create_directories(cache);
  // One too small, zero and 1000 too large: since `t` and the hash are right, all three must fetch
  // the same bytes in a single request.
  for (const std::uint64_t z : {vrai.z - 1, std::uint64_t{0}, vrai.z + 1000}) {
    SCOPED_TRACE(z);
    Morceau m = vrai;
    m.z = z;
    // Without the removal, the second round would find the piece present and count 0 requests
    // instead of 1.
    fs::remove_all(cache / (m.h + ".zst"));
    serveur->remettre_compteurs();
    ASSERT_TRUE(telecharger_morceau(*client, m, cache, noter_pause).has_value());
    EXPECT_EQ(test::lire_fichier(cache / (m.h + ".zst")),
              test::lire_fichier(serveur->racine() / test::chemin_requete(m)));
    EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 1u);
  }
  EXPECT_TRUE(pauses.empty());

  // One byte past the bound, in a body that still decodes to the piece (a
  // skippable frame after it), is refused as it arrives.
  const std::string piece = test::lire_fichier(serveur->racine() / test::chemin_requete(vrai));
  const std::uint64_t borne = plafond_corps_morceau(vrai);
  // Leaves room for the 8-byte header of the skippable frame and makes `reste` at least 2, so
  // neither the subtraction below nor `reste - 1` can wrap around.
  ASSERT_GT(borne, piece.size() + 8);
  std::string trop = piece;
  trop += std::string("\x50\x2a\x4d\x18", 4);
  // A skippable frame is 4 magic bytes, a 4-byte little-endian length and that many bytes of
  // content. With a piece of 100 bytes and a bound of 200, `reste` is 201 - 100 - 8 = 93, and the
  // body is 100 + 8 + 93 = 201 bytes.
  const std::uint32_t reste = static_cast<std::uint32_t>(borne + 1 - piece.size() - 8);
  for (int i = 0; i < 4; ++i) trop += static_cast<char>((reste >> (8 * i)) & 0xff);
  trop += std::string(reste, 's');
  ASSERT_EQ(trop.size(), borne + 1);
  serveur->regler_panne(test::chemin_requete(vrai), test::panne_reponse(200, trop));
  fs::remove_all(cache / (vrai.h + ".zst"));
  EXPECT_EQ(telecharger_morceau(*client, vrai, cache, noter_pause).error(),
            "download failed: piece damaged during the transfer");
  // The same body one byte shorter is the piece.
  trop.pop_back();
  const std::uint32_t moins = reste - 1;
  // The length field follows the shortened content; left as it was, the frame would announce one
  // byte more than the body holds and be incomplete.
  for (int i = 0; i < 4; ++i) trop[piece.size() + 4 + i] = static_cast<char>((moins >> (8 * i)) & 0xff);
  serveur->regler_panne(test::chemin_requete(vrai), test::panne_reponse(200, trop));
  EXPECT_TRUE(telecharger_morceau(*client, vrai, cache, noter_pause).has_value());
  // The file is the body as received, extra frame included, so its size is the bound and not the
  // size of the published piece.
  EXPECT_EQ(fs::file_size(cache / (vrai.h + ".zst")), borne);
}

}  // namespace
}  // namespace lanceur
