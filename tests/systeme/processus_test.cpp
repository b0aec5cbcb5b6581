#include "systeme/processus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/temoin.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// A zombie keeps its "/proc" entry, so false means the process has ended and has also been reaped.
bool existe_dans_proc(int pid) { return fs::exists("/proc/" + std::to_string(pid)); }

TEST(Processus, EchecDeDemarrageRenduParLAppel) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "pas-executable", "#!/bin/sh\n");
  struct Cas {
    fs::path programme;
    std::optional<fs::path> dossier;
    int erreur;
  };
  // The second case is a bare name, looked up in PATH. In the last one the program exists and only
  // the working folder is missing, which must fail the start just the same.
  const Cas cas[] = {
      {tmp / "absent", std::nullopt, ENOENT},
      {"programme-absent-du-lanceur", std::nullopt, ENOENT},
      {tmp / "pas-executable", std::nullopt, EACCES},
      {"/bin/true", tmp / "dossier-absent", ENOENT},
  };
  for (const Cas& c : cas) {
    const auto processus = Processus::demarrer(c.programme, {}, c.dossier);
    ASSERT_FALSE(processus.has_value()) << c.programme;
    EXPECT_EQ(processus.error(), std::error_code(c.erreur, std::system_category())) << c.programme;
  }
}

TEST(Processus, ArgumentsTelsQuelsEtDossierDeTravail) {
  test::DossierTemporaire tmp;
  fs::create_directories(tmp / "travail");
  // The arguments reach the program unchanged: no shell reads them.
  const std::vector<std::string> arguments{
      "-c", "pwd > sortie; printf '%s\\n' \"$@\" >> sortie; exit 3", "sh", "a b", "$HOME", ";x", ""};
  auto processus = Processus::demarrer("/bin/sh", arguments, tmp / "travail");
  ASSERT_TRUE(processus.has_value()) << processus.error().message();
  EXPECT_EQ(processus->attendre(), 3);
  // A child can be reaped only once, so the second call must answer from a remembered exit code.
  EXPECT_EQ(processus->attendre(), 3);
  EXPECT_FALSE(processus->en_vie());
  // With "-c", the "sh" after the script becomes $0, so "$@" starts at "a b". The last argument is
  // empty and gives the final blank line.
  EXPECT_EQ(test::lire_fichier(tmp / "travail" / "sortie"),
            fs::canonical(tmp / "travail").string() + "\na b\n$HOME\n;x\n\n");
}

// Nothing but the standard streams reaches the child, whatever the parent
// holds open: fopen and ifstream open without O_CLOEXEC, so only the
// spawner's own closing keeps the launcher's files from the game.
TEST(Processus, SeulsLesFluxStandardParviennentAuProgramme) {
  test::DossierTemporaire tmp;
  const fs::path temoin = tmp / "temoin";
  test::installer_temoin(temoin);
  const fs::path fichier = tmp / "ouvert.txt";
  test::ecrire_fichier(fichier, "x");
  // Enough of them to reach descriptors far above the first free ones.
  std::vector<std::unique_ptr<std::FILE, int (*)(std::FILE*)>> ouverts;
  for (int i = 0; i < 64; ++i) {
    ouverts.emplace_back(std::fopen(fichier.c_str(), i % 2 ? "r" : "a"), &std::fclose);
    ASSERT_NE(ouverts.back(), nullptr);
  }
  std::ifstream flux(fichier);
  std::ofstream ecriture(tmp / "autre.txt");
  ASSERT_TRUE(flux && ecriture);

  auto processus = Processus::demarrer(temoin, {});
  ASSERT_TRUE(processus.has_value()) << processus.error().message();
  ASSERT_TRUE(test::attendre_journaux(temoin, 1));
  test::finir_temoins(temoin);
  EXPECT_EQ(processus->attendre(), 0);
  const auto journaux = test::lire_journaux(temoin);
  ASSERT_EQ(journaux.size(), 1u);
  EXPECT_EQ(journaux.front().descripteurs, std::vector<std::string>{});
}

TEST(Processus, CheminRelatifDepuisLeDossierDuLanceur) {
  test::DossierTemporaire tmp;
  fs::create_directories(tmp / "travail");
  fs::copy_file("/bin/true", tmp / "programme");
  // Relative to our working folder, not to the child's.
  auto processus = Processus::demarrer(fs::relative(tmp / "programme"), {}, tmp / "travail");
  ASSERT_TRUE(processus.has_value()) << processus.error().message();
  EXPECT_EQ(processus->attendre(), 0);
}

TEST(Processus, EnVieJusquALaFinEtRecolte) {
  auto processus = Processus::demarrer("sleep", {"30"});  // found in PATH
  ASSERT_TRUE(processus.has_value()) << processus.error().message();
  const int pid = processus->pid();
  EXPECT_TRUE(processus->en_vie());
  processus->terminer();
  // Once ended, the first answer reaps it: no zombie stays behind.
  EXPECT_TRUE(test::attendre_que([&] { return !processus->en_vie(); }));
  EXPECT_FALSE(existe_dans_proc(pid));
  // A death by signal is reported as 128 plus its number, as shells do: 137 for SIGKILL.
  EXPECT_EQ(processus->attendre(), 128 + 9);
  processus->terminer();  // harmless once reaped
}

TEST(Processus, LaPoigneLacheeLaisseTournerPuisRecolte) {
  int pid = -1;
  {
    auto processus = Processus::demarrer("/bin/sleep", {"30"});
    ASSERT_TRUE(processus.has_value());
    pid = processus->pid();
    // The new handle dies at the end of this block, and the child must outlive it.
    Processus deplace = std::move(*processus);
    EXPECT_FALSE(processus->en_vie());  // the moved-from handle holds nothing
    EXPECT_TRUE(deplace.en_vie());
  }
  EXPECT_TRUE(existe_dans_proc(pid));
  // No handle is left to end the child with, so an outside program does it by pid.
  auto tueur = Processus::demarrer("/bin/kill", {"-9", std::to_string(pid)});
  ASSERT_TRUE(tueur.has_value());
  EXPECT_EQ(tueur->attendre(), 0);
  // The sleep is still this process's child, so its entry goes away only if something here reaps
  // it without a handle.
  EXPECT_TRUE(test::attendre_que([&] { return !existe_dans_proc(pid); }));
}

}  // namespace
}  // namespace lanceur
