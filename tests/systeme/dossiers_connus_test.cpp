#include "systeme/dossiers_connus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lanceur {
namespace {

// Sets (or clears) an environment variable for one test, then restores it.
class Variable {
 public:
  Variable(const char* nom, const char* valeur) : nom_(nom) {
    if (const char* avant = std::getenv(nom)) avant_ = avant;
    if (valeur)
      ::setenv(nom, valeur, 1);
    else
      ::unsetenv(nom);
  }
  ~Variable() {
    if (avant_)
      ::setenv(nom_, avant_->c_str(), 1);
    else
      ::unsetenv(nom_);
  }

 private:
  const char* nom_;
  std::optional<std::string> avant_;
};

TEST(DossiersConnus, DonneesUtilisateurSelonXdg) {
  Variable maison("HOME", "/home/joueur");
  {
    Variable xdg("XDG_DATA_HOME", "/donnees");
    EXPECT_EQ(dossier_donnees_utilisateur(), std::filesystem::path("/donnees"));
  }
  for (const char* ignore : {static_cast<const char*>(nullptr), "", "relatif"}) {
    Variable xdg("XDG_DATA_HOME", ignore);
    EXPECT_EQ(dossier_donnees_utilisateur(), std::filesystem::path("/home/joueur/.local/share"));
  }
  Variable sans_maison("HOME", nullptr);
  Variable xdg("XDG_DATA_HOME", nullptr);
  EXPECT_FALSE(dossier_donnees_utilisateur().has_value());
}

TEST(DossiersConnus, TemporaireJamaisPartage) {
  Variable maison("HOME", "/home/joueur");
  Variable cache("XDG_CACHE_HOME", "/cache");
  {
    Variable run("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(dossier_temporaire_utilisateur(), std::filesystem::path("/run/user/1000"));
  }
  Variable run("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(dossier_temporaire_utilisateur(), std::filesystem::path("/cache"));
  Variable sans_cache("XDG_CACHE_HOME", nullptr);
  EXPECT_EQ(dossier_temporaire_utilisateur(), std::filesystem::path("/home/joueur/.cache"));
}

TEST(DossiersConnus, ProgrammeEtProcessus) {
  const auto programme = chemin_executable();
  ASSERT_TRUE(programme.has_value());
  EXPECT_EQ(programme->filename(), "tests_systeme");
  EXPECT_TRUE(programme->is_absolute());
  EXPECT_GT(id_processus(), 0u);
}

}  // namespace
}  // namespace lanceur
