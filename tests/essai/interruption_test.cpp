// An install killed (SIGKILL) while it downloads or rebuilds, then run again:
// nothing half-made under a final name, the next run completes the game and
// fetches no piece that the cache already holds.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "essai/jeu_essai.h"

namespace lanceur {
namespace {

using namespace test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The server answers each piece after `delai`, so the run lasts long enough
// for unforced progress reports (at most one per 100 ms) to appear.
void ralentir_morceaux(ServeurJeuTest& serveur, std::chrono::milliseconds delai) {
  Panne panne;
  panne.delai_entete = delai;
  serveur.regler_panne("morceaux/*", panne);
}

// An unforced "telechargement" report: some pieces done, not all.
FiltreLigne en_plein_telechargement() {
  return [](std::string_view ligne) {
    static const std::regex forme(R"(PROGRESSION telechargement (\d+) / (\d+))");
    std::cmatch m;
    if (!std::regex_match(ligne.begin(), ligne.end(), m, forme)) return false;
    const auto fait = std::stoull(m[1]), total = std::stoull(m[2]);
    return fait > 0 && fait < total;
  };
}

std::uint64_t z_de(const Manifeste& manifeste, const std::set<std::string>& exclus) {
  std::map<std::string, std::uint64_t> z;
  for (const Fichier& f : manifeste.fichiers)
    for (const Morceau& m : f.morceaux)
      if (!exclus.contains(m.h)) z[m.h] = m.z;
  std::uint64_t total = 0;
  for (const auto& [h, taille] : z) total += taille;
  return total;
}

TEST(EssaiInterruption, KilledDuringTheDownloadResumesFromTheCache) {
  JeuPublie jeu;
  ralentir_morceaux(jeu.serveur(), 50ms);
  OptionsProcessus options;
  options.tuer_si = en_plein_telechargement();
  const ResultatProcessus tue = jeu.lancer({"installer"}, options);
  ASSERT_TRUE(tue.tue) << "no unforced download report before the end";
  EXPECT_EQ(tue.signal, SIGKILL);

  const JeuPublie::Cache cache = jeu.morceaux_en_cache();
  EXPECT_TRUE(cache.autres.empty()) << "a piece under its final cache name is not whole";
  EXPECT_FALSE(cache.intacts.empty());
  EXPECT_LT(cache.intacts.size(), jeu.hachages().size());
  EXPECT_TRUE(jeu.aucun_fichier_partiel());

  jeu.serveur().retirer_pannes();
  jeu.serveur().remettre_compteurs();
  const ResultatProcessus reprise = jeu.lancer({"installer"});
  EXPECT_EQ(reprise.code, 0);
  ASSERT_GE(reprise.sortie.size(), 3u);
  EXPECT_EQ(reprise.sortie[2],
            fmt::format("PROGRESSION telechargement 0 / {}", z_de(jeu.manifeste(), cache.intacts)));
  EXPECT_TRUE(jeu.jeu_complet());
  for (const std::string& h : jeu.hachages())
    EXPECT_EQ(jeu.serveur().requetes(JeuPublie::chemin_serveur(h)), cache.intacts.contains(h) ? 0u : 1u) << h;
}

TEST(EssaiInterruption, KilledDuringTheRebuildOfAnUpdateKeepsEveryFileWhole) {
  JeuPublie jeu("1.0", 1);
  ASSERT_EQ(jeu.lancer({"installer"}).code, 0);
  const auto anciens = jeu.contenus();
  jeu.publier("2.0", 2);

  // Every piece of the update sits in the cache damaged: the download phase
  // has nothing to do and the rebuild fetches each piece again, slowly.
  const fs::path cache_dossier = jeu.dossier_jeu() / "lanceur-telechargement";
  for (const std::string& h : jeu.hachages()) ecrire_fichier(cache_dossier / (h + ".zst"), "abîmé");
  ralentir_morceaux(jeu.serveur(), 30ms);
  OptionsProcessus options;
  options.tuer_si = commence_par("PROGRESSION assemblage");
  const ResultatProcessus tue = jeu.lancer({"installer"}, options);
  ASSERT_TRUE(tue.tue) << "no rebuild report before the end";
  EXPECT_TRUE(jeu.aucun_fichier_partiel(anciens));
  for (const auto& [chemin, contenu] : anciens)
    EXPECT_EQ(lire_fichier(jeu.dossier_jeu() / chemin), contenu)
        << chemin << ": swapped before every file was ready";
  const JeuPublie::Cache cache = jeu.morceaux_en_cache();
  EXPECT_FALSE(cache.intacts.empty()) << "the pieces fetched again stay in the cache";

  jeu.serveur().retirer_pannes();
  jeu.serveur().remettre_compteurs();
  const ResultatProcessus reprise = jeu.lancer({"installer"});
  EXPECT_EQ(reprise.code, 0);
  ASSERT_FALSE(reprise.sortie.empty());
  EXPECT_TRUE(std::regex_match(reprise.sortie.back(), std::regex(R"(OK 2\.0 \(\d+\.\d s\))")))
      << reprise.sortie.back();
  EXPECT_TRUE(jeu.jeu_complet());
  for (const std::string& h : cache.intacts)
    EXPECT_EQ(jeu.serveur().requetes(JeuPublie::chemin_serveur(h)), 0u) << "fetched again: " << h;
}

}  // namespace
}  // namespace lanceur
