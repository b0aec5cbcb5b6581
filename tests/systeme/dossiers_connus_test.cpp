/*
 * Checks which folder each lookup chooses as environment variables are set, emptied or removed,
 * then what the running test program learns about itself. The lookups must read the environment at
 * each call, since one test expects different answers as the variables change.
 */
#include "systeme/dossiers_connus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/environnement.h"

namespace lanceur {
namespace {

using test::VariableEnvironnement;

TEST(DossiersConnus, DonneesUtilisateurSelonXdg) {
  VariableEnvironnement maison("HOME", "/home/joueur");
  {
    VariableEnvironnement xdg("XDG_DATA_HOME", "/donnees");
    EXPECT_EQ(dossier_donnees_utilisateur(), std::filesystem::path("/donnees"));
  }
  // Unset, empty and relative values must all count as no value, as the XDG rules ask, and lead to
  // the fallback under HOME.
  for (const std::optional<std::string>& ignore :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"relatif"}}) {
    VariableEnvironnement xdg("XDG_DATA_HOME", ignore);
    EXPECT_EQ(dossier_donnees_utilisateur(), std::filesystem::path("/home/joueur/.local/share"));
  }
  VariableEnvironnement sans_maison("HOME", std::nullopt);
  VariableEnvironnement xdg("XDG_DATA_HOME", std::nullopt);
  // With neither variable there is nothing to build on: the answer is none, not a guessed path.
  EXPECT_FALSE(dossier_donnees_utilisateur().has_value());
}

// Order of preference: the runtime folder, then the cache folder, then ".cache" under HOME. The
// shared "/tmp" is never an expected answer.
TEST(DossiersConnus, TemporaireJamaisPartage) {
  VariableEnvironnement maison("HOME", "/home/joueur");
  VariableEnvironnement cache("XDG_CACHE_HOME", "/cache");
  {
    VariableEnvironnement run("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(dossier_temporaire_utilisateur(), std::filesystem::path("/run/user/1000"));
  }
  VariableEnvironnement run("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(dossier_temporaire_utilisateur(), std::filesystem::path("/cache"));
  VariableEnvironnement sans_cache("XDG_CACHE_HOME", std::nullopt);
  EXPECT_EQ(dossier_temporaire_utilisateur(), std::filesystem::path("/home/joueur/.cache"));
}

TEST(DossiersConnus, ProgrammeEtProcessus) {
  const auto programme = chemin_executable();
  ASSERT_TRUE(programme.has_value());
  // Tied to the name of the test binary: renaming that target breaks this line.
  EXPECT_EQ(programme->filename(), "tests_systeme");
  EXPECT_TRUE(programme->is_absolute());
  EXPECT_GT(id_processus(), 0u);
}

}  // namespace
}  // namespace lanceur
