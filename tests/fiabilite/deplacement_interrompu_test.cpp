// Crash consistency of a move by copy: `lanceur --essai D deplacer P --copie`
// killed with SIGKILL at points spread over the copy, its check and the
// removal of the old folder. After every kill the game the setting names is
// whole and installed (`etat`), and the next move completes.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dossiers/jeu_de_test.h"
#include "fin_processus.h"
#include "jeu_publie.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/processus_test.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Arbre = std::map<std::string, std::string>;

// Maps each file's path, relative to the folder, to its whole content, so two trees compare byte
// for byte with ==. A missing folder gives an empty map instead of an exception, which then shows
// up as a failed comparison.
Arbre lire_arbre(const fs::path& dossier) {
  Arbre a;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec))
    if (it->is_regular_file())
      a[it->path().lexically_relative(dossier).generic_string()] = test::lire_fichier(it->path());
  return a;
}

// Polled while another process creates and deletes files here, so errors go to `ec` and nothing
// throws. A folder that doesn't exist yet, or no longer does, counts as zero.
std::size_t compter_fichiers(const fs::path& dossier) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::recursive_directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec))
    n += it->is_regular_file(ec);
  return n;
}

struct PointArret {
  std::string nom;
  std::function<bool()> atteint;
};

class DeplacementInterrompu : public ::testing::Test {
 protected:
  void SetUp() override {
    serveur = &test::serveur_propre();
    // Forty files of 400 KB: the copy and its check last long enough for
    // the kill points to spread over them; large pieces keep the install
    // that sets the game up quick.
    std::map<std::string, std::string> fichiers{{"Jeu.exe", test::octets(300'000, 3)}};
    for (int i = 0; i < 40; ++i)
      fichiers[fmt::format("donnees/{}/p{:02}.pak", i % 4, i)] = test::octets(400'000, 50 + i);
    fs::create_directories(tmp / "source");
    for (const auto& [chemin, contenu] : fichiers) test::ecrire_fichier(tmp / "source" / chemin, contenu);
    OptionsPublication options;
    options.version = "1.0.0";
    options.executable = "Jeu.exe";
    options.date = "2026-12-21T10:00:00Z";
    options.tailles = {.minimum = 65'536, .moyenne = 262'144, .maximum = 1'048'576};
    ASSERT_TRUE(publier(tmp / "source", serveur->racine(), options).has_value());

    // The installed folder serves as a model: each kill point starts from a copy of it, not from a
    // new install.
    const auto r = test::lancer_processus(INSTALLEUR_TUABLE, {serveur->adresse(), (tmp / "modele").string()});
    ASSERT_EQ(r.code, std::optional<int>(0)) << ::testing::PrintToString(r.sortie);
    jeu_modele = lire_arbre(tmp / "modele" / "jeu");
    // The install adds two files of its own to the 41 published, so the tree compared later holds
    // 43.
    ASSERT_EQ(jeu_modele.size(), fichiers.size() + 2);
  }

  test::OptionsProcessus options() const {
    test::OptionsProcessus o;
    o.environnement["LANCEUR_SERVEUR"] = serveur->adresse();
    o.delai = 60s;
    return o;
  }

  test::ResultatProcessus essai(const std::vector<std::string>& arguments) const {
    std::vector<std::string> a{"--essai"};
    a.insert(a.end(), arguments.begin(), arguments.end());
    return test::lancer_processus(LANCEUR_PROGRAMME, a, options());
  }

  // The state row of the data folder says installed, in `dossier`.
  void verifier_installe(const fs::path& donnees, const fs::path& dossier, const std::string& point) {
    // A fresh process answers, so the state comes from what the killed run left on disk. An ASSERT
    // here leaves only this helper; the caller goes on until its HasFailure check.
    const auto r = essai({donnees.string(), "etat"});
    ASSERT_EQ(r.code, std::optional<int>(0)) << point << ::testing::PrintToString(r.sortie);
    ASSERT_FALSE(r.sortie.empty());
    EXPECT_NE(r.sortie.back().find("\"installe\":true"), std::string::npos)
        << point << ": " << r.sortie.back();
    EXPECT_NE(r.sortie.back().find(dossier.string()), std::string::npos) << point << ": " << r.sortie.back();
  }

  // Starts `lanceur --essai donnees deplacer parent --copie` on a fresh copy
  // of the installed game and kills it once `atteint` holds; whether the kill
  // fell inside the move.
  bool tuer_deplacement(const fs::path& donnees, const fs::path& parent,
                        const std::function<bool()>& atteint) {
    std::error_code ec;
    fs::remove_all(donnees, ec);
    fs::remove_all(parent / "Cloudmere", ec);
    fs::copy(tmp / "modele", donnees, fs::copy_options::recursive);
    fs::create_directories(parent);
    std::vector<std::string> a{"--essai", donnees.string(), "deplacer", parent.string(), "--copie"};
    test::ProcessusTest p(LANCEUR_PROGRAMME, a, options());
    (void)test::attendre_que([&] { return atteint() || test::processus_fini(p.pid()); }, 30s);
    p.envoyer_signal(SIGKILL);
    return p.attendre(30s).signal == SIGKILL;
  }

  test::DossierTemporaire tmp{"lanceur-deplacement-interrompu"};
  // Borrowed from the test support, not owned by the fixture.
  ServeurJeuTest* serveur = nullptr;
  Arbre jeu_modele;
};

TEST_F(DeplacementInterrompu, ACopyMoveKilledAnywhereLeavesAPlayableGameAndCompletesNextTime) {
  const std::size_t total = jeu_modele.size();
  std::vector<PointArret> points;
  const fs::path donnees = tmp / "donnees";
  const fs::path parent = tmp / "ailleurs";
  const fs::path ancien = donnees / "jeu";
  const fs::path destination = parent / "Cloudmere";
  for (std::size_t k = 0; k < 8; ++k) {
    // With 43 files the thresholds run 1, 6, 11, 17, 22, 27, 33, 38. Without the added 1 the first
    // would be zero, already met before the copy starts.
    const std::size_t n = 1 + total * k / 8;
    points.push_back({fmt::format("copy: {} files in the new folder", n),
                      [=] { return compter_fichiers(destination) >= n; }});
  }
  // The finished game has 43 files, so this is met only while the folder holds one more. If that
  // is never seen, the wait ends with the process.
  points.push_back(
      {"copy: every file in the new folder", [=] { return compter_fichiers(destination) >= total + 1; }});
  points.push_back({"setting saved", [=] { return fs::exists(donnees / "config.json"); }});
  // For k = 10 the point is met once 33 files or fewer remain. An old folder already gone counts
  // zero and meets it too.
  for (std::size_t k : {1, 10, 30}) {
    points.push_back({fmt::format("old folder: {} files deleted", k), [=] {
                        return fs::exists(donnees / "config.json") && compter_fichiers(ancien) + k <= total;
                      }});
  }

  int coupes = 0;
  for (const PointArret& point : points) {
    // Leftovers of the previous pass, such as config.json or a filled destination, would meet the
    // next point at once.
    fs::remove_all(donnees);
    fs::remove_all(parent);
    fs::copy(tmp / "modele", donnees, fs::copy_options::recursive);
    fs::create_directories(parent);
    {
      std::vector<std::string> a{"--essai", donnees.string(), "deplacer", parent.string(), "--copie"};
      test::ProcessusTest p(LANCEUR_PROGRAMME, a, options());
      (void)test::attendre_que([&] { return point.atteint() || test::processus_fini(p.pid()); }, 30s);
      // Sent however the wait ended: point reached, process finished or time run out. Only a run
      // that the signal really ended is counted.
      p.envoyer_signal(SIGKILL);
      coupes += p.attendre(30s).signal == SIGKILL;
    }

    // Where the setting names the game, the whole game is, and installed.
    const bool deplace =
        fs::exists(donnees / "config.json") &&
        test::lire_fichier(donnees / "config.json").find(destination.string()) != std::string::npos;
    // The saved setting decides which checks apply, not the point's name, because the process
    // keeps running between the observation and the kill.
    if (deplace) {
      const Arbre copie = lire_arbre(destination);
      EXPECT_TRUE(copie == jeu_modele) << "the moved game is not whole after a kill at " << point.nom;
      verifier_installe(donnees, destination, point.nom);
    } else {
      EXPECT_TRUE(lire_arbre(ancien) == jeu_modele) << "the old game changed after a kill at " << point.nom;
      verifier_installe(donnees, ancien, point.nom);
      // The second run starts over whatever partial copy the killed one left in the destination.
      const auto r = essai({donnees.string(), "deplacer", parent.string(), "--copie"});
      EXPECT_EQ(r.code, std::optional<int>(0)) << point.nom << ::testing::PrintToString(r.sortie);
    }
    EXPECT_TRUE(lire_arbre(destination) == jeu_modele)
        << "the move did not complete after a kill at " << point.nom;
    verifier_installe(donnees, destination, point.nom);
    if (HasFailure()) return;
  }
  // There are 13 points, so at least 4 kills must land before the run ends by itself; otherwise
  // the sweep would prove little.
  EXPECT_GE(coupes, static_cast<int>(points.size()) / 3) << coupes << " of " << points.size();
  std::printf("%d of %zu kill points fell inside the move\n", coupes, points.size());
}

// The copy reaches the disk before its copy marker goes. A kill once the
// marker has arrived falls in that flush (long on a real disk: it writes the
// whole game out), and must leave an unfinished copy, not a finished-looking
// copy the setting does not name, which every later move would refuse as
// "already a Cloudmere game".
TEST_F(DeplacementInterrompu, AKillOnceTheMarkerIsCopiedLeavesAnUnfinishedCopyTheNextMoveClears) {
  const fs::path donnees = tmp / "donnees";
  const fs::path parent = tmp / "ailleurs";
  const fs::path destination = parent / "Cloudmere";
  int coupes = 0;
  for (int tour = 0; tour < 3; ++tour) {
    coupes +=
        tuer_deplacement(donnees, parent, [&] { return fs::exists(destination / "lanceur-nuvolane.txt"); });
    const bool deplace =
        test::lire_fichier(donnees / "config.json").find(destination.string()) != std::string::npos;
    if (!deplace) {
      EXPECT_TRUE(fs::exists(destination / "lanceur-copie-en-cours.txt"))
          << "a copy marked as a game but not named by the setting, round " << tour;
      const auto r = essai({donnees.string(), "deplacer", parent.string(), "--copie"});
      EXPECT_EQ(r.code, std::optional<int>(0)) << ::testing::PrintToString(r.sortie);
    }
    EXPECT_TRUE(lire_arbre(destination) == jeu_modele) << "round " << tour;
    verifier_installe(donnees, destination, "after the marker");
    if (HasFailure()) return;
  }
  std::printf("%d of 3 kills fell inside the move\n", coupes);
}

// A copy cut short on a drive that holds one copy well: the next move counts
// the room the unfinished copy holds as free, clears it, and completes.
TEST_F(DeplacementInterrompu, ACopyKilledOnANearlyFullDriveCompletesNextTime) {
  std::uint64_t total = 0;
  for (const auto& [chemin, contenu] : jeu_modele) total += contenu.size();
  // Room for the game and the move's margin of 100,000,000 bytes, with less
  // than 6 MB to spare: a third of the game left behind leaves too little.
  const auto mebioctets = static_cast<unsigned>((total + 100'000'000 + 1'500'000) / (1024 * 1024) + 1);
  test::SecondVolume volume(mebioctets);
  if (!volume.taille_limitee()) GTEST_SKIP() << "no small tmpfs can be mounted here";
  const fs::path donnees = tmp / "donnees";
  const fs::path parent = volume.chemin() / "ailleurs";
  const fs::path destination = parent / "Cloudmere";

  ASSERT_TRUE(tuer_deplacement(donnees, parent, [&] { return compter_fichiers(destination) >= 16; }))
      << "the move ended before the kill";
  ASSERT_TRUE(fs::exists(destination / "lanceur-copie-en-cours.txt"));
  const auto r = essai({donnees.string(), "deplacer", parent.string()});
  EXPECT_EQ(r.code, std::optional<int>(0)) << ::testing::PrintToString(r.sortie);
  EXPECT_TRUE(lire_arbre(destination) == jeu_modele);
  verifier_installe(donnees, destination, "after a copy cut short");
}

}  // namespace
}  // namespace lanceur
