// A disk that fills up during an update, on a small tmpfs (mounted when the
// test runs as root and may mount, skipped otherwise). The free-space check
// passes; the disk is then filled from the progress callback at the start of
// a stage, so the stage's own writes meet ENOSPC. The update must end with
// its worded message, the previous game must stay whole and playable, and
// once space is freed the next run must complete.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "dossiers/contexte.h"
#include "dossiers/marge_espace.h"
#include "installation/ecriture_manifeste.h"
#include "installation/installation.h"
#include "installation/lecture_manifeste.h"
#include "jeu_publie.h"
#include "main/services/empreinte.h"
#include "support/dossier_temporaire.h"
#include "systeme/faits.h"
#include "systeme/processus.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using Contenus = std::map<std::string, std::string>;

Contenus jeu(std::uint32_t graine) {
  Contenus c{{"Jeu.exe", test::octets(20'000, graine)}};
  for (int i = 0; i < 30; ++i)
    c[fmt::format("donnees/d{:02}.pak", i)] = test::octets(30'000, graine * 100 + i);
  return c;
}

// Pieces of some ten kilobytes: each cached piece takes whole pages on the
// tmpfs, so the tiny pieces of other tests would eat the room the need
// leaves beyond its margin.
std::optional<Publication> publication(const fs::path& source, const fs::path& arbre,
                                       const Contenus& fichiers, const std::string& version) {
  fs::remove_all(source);
  for (const auto& [chemin, octets] : fichiers) test::ecrire_fichier(source / chemin, octets);
  OptionsPublication options;
  options.version = version;
  options.executable = "Jeu.exe";
  options.date = "2026-12-21T10:00:00Z";
  options.tailles = {.minimum = 4096, .moyenne = 16'384, .maximum = 65'536};
  auto p = lanceur::publier(source, arbre, options);
  if (!p) return std::nullopt;
  return std::move(*p);
}

void publier(const fs::path& source, const fs::path& arbre, const Contenus& fichiers,
             const std::string& version) {
  ASSERT_TRUE(publication(source, arbre, fichiers, version).has_value());
}

// Space a file of `taille` bytes takes on the tmpfs: whole pages.
std::uint64_t pages(std::uint64_t taille) { return (taille + 4095) / 4096 * 4096; }

// Takes all of the volume's free space but `garder` bytes, with fallocate.
void remplir_sauf(const fs::path& fichier, std::uint64_t garder) {
  const auto libre = espace_libre(fichier.parent_path());
  ASSERT_TRUE(libre.has_value());
  ASSERT_GT(*libre, garder);
  auto f = Processus::demarrer("fallocate", {"-l", std::to_string(*libre - garder), fichier.string()});
  ASSERT_TRUE(f.has_value());
  ASSERT_EQ(f->attendre(), 0);
  ASSERT_EQ(espace_libre(fichier.parent_path()), garder);
}

// Writes a file of zeros until the volume refuses more.
void remplir(const fs::path& fichier) {
  std::ofstream f(fichier, std::ios::binary);
  const std::string bloc(1 << 16, '\0');
  while (f.write(bloc.data(), bloc.size())) f.flush();
}

class DisquePlein : public ::testing::Test {
 protected:
  void SetUp() override {
    serveur = &test::serveur_propre();
    fs::create_directories(montage);
    // The margin plus a few megabytes for the game, its pieces and its copy.
    auto monter = Processus::demarrer(
        "mount",
        {"-t", "tmpfs", "-o", fmt::format("size={}", MARGE_ESPACE + 64'000'000), "tmpfs", montage.string()});
    if (!monter || monter->attendre() != 0) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    monte = true;
    contexte = construire_contexte(tmp / "donnees", montage / "Cloudmere", false);
  }
  void TearDown() override {
    if (monte)
      if (auto d = Processus::demarrer("umount", {montage.string()})) d->attendre();
  }

  // Fills the disk at the first report that `moment` accepts, with
  // `remplissage` (by default, until the volume refuses more).
  Resultat<std::string> installer(const std::function<bool(const Progression&)>& moment = {},
                                  const std::function<void()>& remplissage = {}) {
    bool rempli = false;
    SuiviProgression suivi([&](Progression p) {
      if (!rempli && moment && moment(p)) {
        rempli = true;
        if (remplissage)
          remplissage();
        else
          remplir(montage / "remplissage");
      }
    });
    return installer_jeu(contexte, suivi, false, [](std::chrono::seconds) {});
  }

  // The end of the download: the rebuild has not begun.
  static bool fin_telechargement(const Progression& p) {
    return p.etape == "telechargement" && p.total > 0 && p.fait == p.total;
  }

  void verifier_jeu(const Contenus& attendu, const std::string& version) {
    for (const auto& [chemin, octets] : attendu)
      EXPECT_TRUE(test::lire_fichier(contexte.dossier_jeu / chemin) == octets) << chemin;
    const auto copie = lire_manifeste_local(contexte.manifeste_local);
    ASSERT_TRUE(copie.has_value());
    EXPECT_EQ(copie->version, version);
  }

  test::DossierTemporaire tmp{"lanceur-disque-plein"};
  fs::path montage = tmp / "petit-disque";
  bool monte = false;
  ServeurJeuTest* serveur = nullptr;
  ContexteDossiers contexte;
};

TEST_F(DisquePlein, AnUpdateMeetingAFullDiskKeepsTheOldGameAndCompletesOnceSpaceIsFreed) {
  const Contenus v1 = jeu(1), v2 = jeu(2);
  // The forced reports that open and close the download: the pieces, then
  // the rebuilt files meet the full disk.
  struct Cas {
    std::string nom;
    std::function<bool(const Progression&)> moment;
    std::string attendu;
  };
  const Cas cas[] = {
      {"download", [](const Progression& p) { return p.etape == "telechargement" && p.fait == 0; },
       "can't write the file (the drive is full)"},
      {"rebuild",
       [](const Progression& p) { return p.etape == "telechargement" && p.total > 0 && p.fait == p.total; },
       "the drive is full"},
  };
  for (const auto& [nom, moment, attendu] : cas) {
    SCOPED_TRACE(nom);
    fs::remove_all(contexte.dossier_jeu);
    publier(tmp / "source", serveur->racine(), v1, "1.0.0");
    ASSERT_TRUE(installer().has_value());
    publier(tmp / "source", serveur->racine(), v2, "2.0.0");

    const auto r = installer(moment);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find(attendu), std::string::npos) << r.error();
    verifier_jeu(v1, "1.0.0");

    fs::remove(montage / "remplissage");
    const auto encore = installer();
    ASSERT_TRUE(encore.has_value()) << encore.error();
    verifier_jeu(v2, "2.0.0");
    EXPECT_FALSE(fs::exists(contexte.dossier_telechargement));
  }
}

// The disk is left with room for the rebuilt files and not one page more:
// what the installed manifest needs comes from the old files the swap
// deletes, as it would for a rebuild that deletes each at once.
TEST_F(DisquePlein, LaPlaceLibereeParLEchangeSertAuManifeste) {
  // One large file changes, whose old copy's space takes a while to be
  // given back; the others stay.
  Contenus v1 = jeu(1), v2 = jeu(1);
  v1["donnees/grand.pak"] = std::string(24'000'000, 'a');
  v2["donnees/grand.pak"] = std::string(24'000'000, 'b');
  publier(tmp / "source", serveur->racine(), v1, "1.0.0");
  ASSERT_TRUE(installer().has_value());
  publier(tmp / "source", serveur->racine(), v2, "2.0.0");

  std::uint64_t reconstruits = 0;
  for (const auto& [chemin, octets] : v2)
    if (v1[chemin] != octets) reconstruits += pages(octets.size());
  const auto r = installer(fin_telechargement, [&] { remplir_sauf(montage / "remplissage", reconstruits); });
  ASSERT_TRUE(r.has_value()) << r.error();
  verifier_jeu(v2, "2.0.0");
  EXPECT_FALSE(fs::exists(contexte.dossier_telechargement));
}

// The disk is left with room for the files up to one whose digest is wrong,
// and a few pages more: written one after the other, that file is whole and
// found damaged; the next file, written beside it, must not take its room.
TEST_F(DisquePlein, LaPremierePanneDansLOrdreDesFichiers) {
  const Contenus contenus{{"Jeu.exe", test::octets(20'000, 1)},
                          {"a/grand.pak", std::string(24'000'000, 'a')},
                          {"b/suite.pak", std::string(8'000'000, 'b')}};
  auto p = publication(tmp / "source", serveur->racine(), contenus, "1.0.0");
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->manifeste.fichiers[1].chemin, "a/grand.pak");
  p->manifeste.fichiers[1].sha256 = calculer_empreinte("autre chose");
  serveur->regler_panne(p->version.manifeste, test::panne_reponse(200, serialiser_manifeste(p->manifeste)));

  const std::uint64_t avant = pages(contenus.at("Jeu.exe").size()) + pages(contenus.at("a/grand.pak").size());
  const auto r =
      installer(fin_telechargement, [&] { remplir_sauf(montage / "remplissage", avant + 65'536); });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "file damaged after assembly: a/grand.pak");
  EXPECT_FALSE(fs::exists(contexte.dossier_jeu / "a/grand.pak.nouveau"));
  EXPECT_FALSE(fs::exists(contexte.dossier_jeu / "b/suite.pak.nouveau"));
}

}  // namespace
}  // namespace lanceur
