// Crash consistency of the install: a real install process killed with
// SIGKILL at many points spread over the download, the rebuild and the swap,
// of a fresh install and of an update. After every kill no game file stands
// half-written under its final name (each is absent, the old content or the
// new one); the next run completes, the folder is then byte-identical to a
// clean install, and no piece the cache already held is fetched again.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fin_processus.h"
#include "jeu_publie.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/processus_test.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Contenus = std::map<std::string, std::string>;
using Arbre = std::map<std::string, std::string>;  // path relative to the folder -> bytes

// Some hundred files of a few kilobytes, a few empty; the first (in path
// order) is the executable.
Contenus jeu_v1() {
  Contenus c{{"Jeu.exe", test::octets(5000, 7)}};
  for (int i = 0; i < 100; ++i) {
    const std::size_t taille = i % 17 == 0 ? 0 : 200 + (static_cast<std::size_t>(i) * 937) % 3000;
    c[fmt::format("donnees/{}/f{:03}.dat", i % 6, i)] = test::octets(taille, 100 + i);
  }
  return c;
}

// A third changed, one in seven removed, ten added.
Contenus jeu_v2() {
  Contenus c = jeu_v1();
  for (int i = 0; i < 100; ++i) {
    const std::string chemin = fmt::format("donnees/{}/f{:03}.dat", i % 6, i);
    if (i % 7 == 3)
      c.erase(chemin);
    else if (i % 3 == 0)
      c[chemin] = test::octets(300 + (static_cast<std::size_t>(i) * 611) % 2500, 900 + i);
  }
  for (int i = 0; i < 10; ++i) c[fmt::format("nouveau/n{}.dat", i)] = test::octets(1500, 2000 + i);
  return c;
}

Arbre lire_arbre(const fs::path& dossier) {
  Arbre a;
  if (!fs::exists(dossier)) return a;
  for (const auto& e : fs::recursive_directory_iterator(dossier))
    if (e.is_regular_file())
      a[e.path().lexically_relative(dossier).generic_string()] = test::lire_fichier(e.path());
  return a;
}

std::size_t compter(const fs::path& dossier, std::string_view extension) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::recursive_directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec))
    if (it->path().extension() == extension) ++n;
  return n;
}

// A moment of the run, seen from outside in the game folder.
struct PointArret {
  std::string nom;
  std::function<bool(const fs::path& jeu)> atteint;
};

class Interruption : public ::testing::Test {
 protected:
  void SetUp() override { serveur = &test::serveur_propre(); }

  fs::path donnees(const std::string& nom) const { return tmp / nom; }
  static fs::path jeu_de(const fs::path& d) { return d / "jeu"; }

  test::OptionsProcessus options() const {
    test::OptionsProcessus o;
    o.delai = 60s;
    return o;
  }
  std::vector<std::string> arguments(const fs::path& d) const { return {serveur->adresse(), d.string()}; }

  // A whole run; it must end well.
  void installer_jusqu_au_bout(const fs::path& d) {
    const auto r = test::lancer_processus(INSTALLEUR_TUABLE, arguments(d), options());
    ASSERT_EQ(r.code, std::optional<int>(0))
        << (r.sortie.empty() ? "" : r.sortie.back()) << (r.erreurs.empty() ? "" : "\n" + r.erreurs.back());
    ASSERT_FALSE(r.sortie.empty());
    EXPECT_TRUE(r.sortie.back().starts_with("FIN ok ")) << r.sortie.back();
  }

  // Starts a run and kills it once `point` is reached. Whether the kill came
  // before the run ended by itself.
  bool tuer_a(const fs::path& d, const PointArret& point) {
    test::ProcessusTest p(INSTALLEUR_TUABLE, arguments(d), options());
    const fs::path jeu = jeu_de(d);
    (void)test::attendre_que([&] { return point.atteint(jeu) || test::processus_fini(p.pid()); }, 30s);
    p.envoyer_signal(SIGKILL);
    const auto r = p.attendre(30s);
    return r.signal == SIGKILL;
  }

  // Every file under its final name (game files, the marker, the installed
  // copy) is absent, old or new; nothing else stands under a final name.
  // Absent is a real state: the swap deletes the old file before moving the
  // new one in, so a kill between the two leaves neither, and the next run
  // rebuilds it.
  void verifier_jamais_a_moitie(const fs::path& jeu, const Arbre& ancien, const Arbre& nouveau,
                                const std::string& point) {
    for (const auto& [chemin, octets] : lire_arbre(jeu)) {
      if (chemin.ends_with(".nouveau") || chemin.starts_with("lanceur-telechargement/")) continue;
      const auto a = ancien.find(chemin);
      const auto n = nouveau.find(chemin);
      const bool connu =
          (a != ancien.end() && a->second == octets) || (n != nouveau.end() && n->second == octets);
      EXPECT_TRUE(connu) << chemin << " is half-written or foreign after a kill at " << point;
    }
  }

  // The pieces whose cached copy is whole: the server's own bytes.
  std::set<std::string> morceaux_en_cache(const fs::path& jeu, const Manifeste& m) const {
    std::set<std::string> r;
    for (const Fichier& f : m.fichiers)
      for (const Morceau& p : f.morceaux) {
        const fs::path cache = jeu / "lanceur-telechargement" / (p.h + ".zst");
        if (fs::is_regular_file(cache) &&
            test::lire_fichier(cache) == test::lire_fichier(serveur->racine() / test::chemin_requete(p)))
          r.insert(p.h);
      }
    return r;
  }

  // Kill points over a run that downloads `morceaux` pieces and writes
  // `fichiers` files.
  static std::vector<PointArret> points(std::size_t morceaux, std::size_t fichiers,
                                        const std::function<std::size_t(const fs::path&)>& remplaces) {
    std::vector<PointArret> r;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t n = std::max<std::size_t>(1, morceaux * k / 8);
      r.push_back({fmt::format("download: {} pieces cached", n), [n](const fs::path& jeu) {
                     return compter(jeu / "lanceur-telechargement", ".zst") >= n;
                   }});
    }
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t n = std::max<std::size_t>(1, fichiers * k / 4);
      r.push_back({fmt::format("rebuild: {} files beside the old ones", n),
                   [n](const fs::path& jeu) { return compter(jeu, ".nouveau") >= n; }});
    }
    for (std::size_t k = 0; k < 5; ++k) {
      const std::size_t n = std::max<std::size_t>(1, fichiers * k / 5);
      r.push_back({fmt::format("swap: {} files in place", n),
                   [n, remplaces](const fs::path& jeu) { return remplaces(jeu) >= n; }});
    }
    return r;
  }

  // Kills a run at every point, checks the folder, completes the run and
  // compares it with `reference`. `preparer` sets the data folder up before
  // each run.
  void balayer(const std::vector<PointArret>& arrets, const std::function<void(const fs::path&)>& preparer,
               const Arbre& ancien, const Manifeste& manifeste, const Arbre& reference) {
    int coupes = 0;
    for (std::size_t i = 0; i < arrets.size(); ++i) {
      const fs::path d = donnees(fmt::format("essai-{}", i));
      preparer(d);
      const bool tue = tuer_a(d, arrets[i]);
      if (tue) ++coupes;
      verifier_jamais_a_moitie(jeu_de(d), ancien, reference, arrets[i].nom);
      const std::set<std::string> en_cache = morceaux_en_cache(jeu_de(d), manifeste);
      serveur->remettre_compteurs();
      installer_jusqu_au_bout(d);
      EXPECT_TRUE(lire_arbre(jeu_de(d)) == reference)
          << "not a clean install after a kill at " << arrets[i].nom;
      for (const std::string& h : en_cache)
        EXPECT_EQ(serveur->requetes(test::chemin_requete(Morceau{h, 0, 0})), 0u)
            << "piece " << h << " fetched again after a kill at " << arrets[i].nom;
      fs::remove_all(d);
      if (HasFailure()) return;
    }
    // Most points must fall inside the run for the sweep to mean anything.
    EXPECT_GE(coupes, static_cast<int>(arrets.size()) / 2) << coupes << " of " << arrets.size();
    std::printf("%d of %zu kill points fell inside the run\n", coupes, arrets.size());
  }

  // Each piece answers after a short delay, so the download phase lasts long
  // enough for the kill points to spread over it.
  void ralentir() {
    Panne p;
    p.delai_entete = 2ms;
    serveur->regler_panne("morceaux/*", p);
  }

  static std::size_t nombre_morceaux(const Manifeste& m) {
    std::set<std::string> h;
    for (const Fichier& f : m.fichiers)
      for (const Morceau& p : f.morceaux) h.insert(p.h);
    return h.size();
  }

  test::DossierTemporaire tmp{"lanceur-interruption"};
  ServeurJeuTest* serveur = nullptr;
};

TEST_F(Interruption, AFreshInstallKilledAnywhereResumesToACleanInstall) {
  const Contenus v1 = jeu_v1();
  const Publication p = test::publier_jeu(tmp / "source", v1, "1.0.0");
  installer_jusqu_au_bout(donnees("reference"));
  const Arbre reference = lire_arbre(jeu_de(donnees("reference")));
  ASSERT_EQ(reference.size(), v1.size() + 2);  // the marker and the installed copy

  ralentir();
  const auto places = [&v1](const fs::path& jeu) {
    std::size_t n = 0;
    for (const auto& [chemin, octets] : v1) n += fs::exists(jeu / chemin);
    return n;
  };
  balayer(
      points(nombre_morceaux(p.manifeste), v1.size(), places), [](const fs::path&) {}, Arbre{}, p.manifeste,
      reference);
}

TEST_F(Interruption, AnUpdateKilledAnywhereResumesToACleanInstall) {
  const Contenus v1 = jeu_v1();
  const Contenus v2 = jeu_v2();
  (void)test::publier_jeu(tmp / "source", v1, "1.0.0");
  const fs::path installe_v1 = donnees("v1");
  installer_jusqu_au_bout(installe_v1);
  const Publication p = test::publier_jeu(tmp / "source", v2, "2.0.0");
  installer_jusqu_au_bout(donnees("reference"));
  const Arbre reference = lire_arbre(jeu_de(donnees("reference")));
  ASSERT_EQ(reference.size(), v2.size() + 2);

  // Only what differs has to be fetched and written.
  std::size_t changes = 0;
  for (const auto& [chemin, octets] : v2) changes += !v1.contains(chemin) || v1.at(chemin) != octets;
  ralentir();
  const auto remplaces = [&v1, &v2](const fs::path& jeu) {
    std::size_t n = 0;
    for (const auto& [chemin, octets] : v2) {
      const auto a = v1.find(chemin);
      if (a != v1.end() && a->second == octets) continue;
      std::error_code ec;
      if (fs::file_size(jeu / chemin, ec) == octets.size() && !ec &&
          test::lire_fichier(jeu / chemin) == octets)
        ++n;
    }
    return n;
  };
  balayer(
      points(nombre_morceaux(p.manifeste) / 3, changes, remplaces),
      [&installe_v1](const fs::path& d) { fs::copy(installe_v1, d, fs::copy_options::recursive); },
      lire_arbre(jeu_de(installe_v1)), p.manifeste, reference);
}

}  // namespace
}  // namespace lanceur
