// A server that never ends a body cannot make the launcher grow: the real
// program runs under a limit of its address space (`ulimit -v`) while the
// status, a record, a piece or the launcher's installer comes without end,
// announced as endless or chunked, and each run ends with its usual message,
// having held little more than the body's cap at its peak.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "essai/jeu_essai.h"
#include "installation/ecriture_manifeste.h"
#include "installation/protocole.h"
#include "publication/fichiers_serveur.h"

namespace lanceur {
namespace {

using namespace test;

// Far above what a run needs (libraries, six workers and their arenas, the
// largest capped body), far below what an unbounded endless body reaches
// within its time limits.
constexpr unsigned long MEMOIRE_KIO = 2UL << 20;

// The largest cap (the manifest's) and what the program holds besides.
constexpr std::uint64_t PIC_SANS_FIN = PLAFOND_MANIFESTE + (96ull << 20);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve terabytes of shadow memory and keep freed memory
// aside: neither a limit nor a peak can apply.
constexpr bool LIMITE_POSSIBLE = false;
#else
constexpr bool LIMITE_POSSIBLE = true;
#endif

ResultatProcessus essai_borne(JeuPublie& jeu, std::vector<std::string> arguments) {
  OptionsProcessus options;
  options.environnement["LANCEUR_SERVEUR"] = jeu.adresse();
  std::vector<std::string> tout = {
      "-c",
      LIMITE_POSSIBLE ? "ulimit -v $1 && shift && exec \"$@\"" : "shift && exec \"$@\"",
      "sh",
      std::to_string(MEMOIRE_KIO),
      PROGRAMME_LANCEUR.string(),
      "--essai",
      jeu.donnees().string()};
  tout.insert(tout.end(), arguments.begin(), arguments.end());
  return lancer_processus("/bin/sh", tout, options);
}

TEST(MemoireBornee, UnCorpsSansFinNeFaitPasGrandirLeLanceur) {
  if (!LIMITE_POSSIBLE) std::cout << "sanitized build: run without the address-space limit\n";
  JeuPublie jeu;
  DossierTemporaire source;
  ecrire_fichier(source / "Lanceur-0.5.0.exe", std::string(5000, 'L'));
  const auto lanceur = publier_lanceur(jeu.arbre(), source / "Lanceur-0.5.0.exe", "0.5.0");
  ASSERT_TRUE(lanceur.has_value()) << lanceur.error();
  const std::string morceau = JeuPublie::chemin_serveur(jeu.manifeste().fichiers[0].morceaux[0].h);
  const std::string illisible = "ERREUR unreadable answer from the server (error decoding response body)";
  const std::string maj = (jeu.donnees() / "maj").string();

  struct Cas {
    std::string chemin;
    std::vector<std::string> arguments;
    std::string attendu;  // the last line, without the elapsed time of an OK
    bool fragmente_seulement = false;
    Entetes entetes = {};
  };
  const Cas cas[] = {
      {"serveur.json",
       {"serveur"},
       R"(OK {"en_ligne":false,"joueurs":0,"joueurs_max":0,"version":null,"ecart":null})"},
      {"version.json", {"installer"}, illisible},
      {"manifeste-1.0.json", {"installer"}, illisible},
      // As a web server that compresses on the fly labels it; nothing is
      // decoded, the bytes count as they come.
      {"manifeste-1.0.json", {"installer"}, illisible, true, {{"Content-Encoding", "gzip"}}},
      {"lanceur/version.json", {"lanceur"}, "OK pas de mise à jour (lanceur 0.4.0)"},
      {"lanceur/" + lanceur->fichier,
       {"lanceur-telecharger", maj},
       "ERREUR the downloaded file has the wrong size"},
      // Four attempts, 12 s of pauses: once is enough.
      {morceau, {"installer"}, "ERREUR download failed: piece damaged during the transfer", true},
  };
  ASSERT_TRUE(std::filesystem::is_regular_file(jeu.arbre() / cas[2].chemin)) << "manifest name";
  for (const Cas& c : cas) {
    for (const bool fragmente : {false, true}) {
      if (c.fragmente_seulement && !fragmente) continue;
      SCOPED_TRACE(c.chemin + (fragmente ? " chunked" : " announced"));
      jeu.serveur().retirer_pannes();
      Panne sans_fin;
      sans_fin.sans_fin = true;
      sans_fin.fragmente = fragmente;
      sans_fin.entetes = c.entetes;
      jeu.serveur().regler_panne(c.chemin, sans_fin);
      const auto r = essai_borne(jeu, c.arguments);
      EXPECT_EQ(r.signal, std::nullopt);
      ASSERT_FALSE(r.sortie.empty());
      const std::string derniere = r.sortie.back();
      if (c.attendu.starts_with("OK ")) {
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(derniere.substr(0, c.attendu.size()), c.attendu);
      } else {
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(derniere, c.attendu);
      }
      for (const auto& ligne : r.erreurs) ADD_FAILURE() << "stderr: " << ligne;
      if (LIMITE_POSSIBLE) {
        EXPECT_LT(r.pic_memoire, PIC_SANS_FIN);
      }
    }
  }
}

// A long file list costs memory in proportion to the manifest's size: the
// state query over a manifest of 200,000 files (some 40 MiB; the files need
// not exist) peaks within four times that size, the program included.
TEST(MemoireBornee, UneLongueListeDeFichiersCouteSelonLaTailleDuManifeste) {
  if (!LIMITE_POSSIBLE) GTEST_SKIP() << "sanitized build: the peak does not apply";
  JeuPublie jeu;
  Manifeste m = jeu.manifeste();
  for (int i = 0; i < 200'000; ++i)
    m.fichiers.push_back({fmt::format("fichiers/{:03}/f{:06}.dat", i / 1000, i),
                          250,
                          fmt::format("{:064x}", i),
                          {{fmt::format("{:064x}", 1'000'000 + i), 250, 190}}});
  Panne remplace;
  remplace.statut = 200;
  remplace.corps = serialiser_manifeste(m);
  const std::uint64_t taille = remplace.corps->size();
  jeu.serveur().regler_panne("manifeste-1.0.json", remplace);
  const auto r = essai_borne(jeu, {"etat"});
  ASSERT_EQ(r.code, 0) << (r.sortie.empty() ? "" : r.sortie.back());
  EXPECT_NE(r.sortie.back().find(R"("hors_ligne":false)"), std::string::npos) << r.sortie.back();
  EXPECT_LT(r.pic_memoire, 4 * taille) << "manifest " << taille;
}

}  // namespace
}  // namespace lanceur
