// The frame of the test command line, seen from outside: what a script gets
// on standard output and as exit code.
#include <gtest/gtest.h>
#include <signal.h>

#include "essai/essai_commun.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

using namespace test;
using Lignes = std::vector<std::string>;

// USAGE is joined from four adjacent string literals, so a space lost or doubled at a join would
// change the length and fail here.
TEST(EssaiCadre, UsageTextIsOneLineOf225Bytes) { EXPECT_EQ(USAGE.size(), 225u); }

TEST(EssaiCadre, FewerThanTwoArgumentsPrintTheBareUsageAndExit2) {
  DossierTemporaire d;
  // essai() puts the switch in front, so these are zero and one arguments after `--essai`, one
  // short of the folder and subcommand pair.
  for (const Lignes& arguments : {Lignes{}, Lignes{d.chemin().string()}}) {
    OptionsProcessus options;
    // With a server base set, comparing the whole output to one line also shows that no SERVEUR
    // line is printed on this path.
    options.environnement["LANCEUR_SERVEUR"] = "http://127.0.0.1:1/";
    const ResultatProcessus r = essai(arguments, options);
    EXPECT_EQ(r.sortie, Lignes{std::string(USAGE)});
    EXPECT_EQ(r.code, 2);
  }
  EXPECT_TRUE(std::filesystem::is_empty(d.chemin())) << "nothing is touched";
}

TEST(EssaiCadre, UnknownSubcommandFailsWithTheUsage) {
  DossierTemporaire d;
  // Exact bytes: a case variant, a trailing space or a second switch are
  // unknown subcommands.
  for (const char* nom : {"inconnue", "ETAT", "etat ", "--essai", ""}) {
    // No options are given, so essai() removes LANCEUR_SERVEUR and the error is the sole line
    // expected.
    const ResultatProcessus r = essai({d.chemin().string(), nom});
    EXPECT_EQ(r.sortie, Lignes{"ERREUR " + std::string(USAGE)}) << nom;
    EXPECT_EQ(r.code, 1) << nom;
  }
}

TEST(EssaiCadre, TheFolderContextIsLoadedEvenForAnUnknownSubcommand) {
  DossierTemporaire d;
  // The game folder is made here but its marker is not, so a marker found after the run was
  // written by the child.
  std::filesystem::create_directories(d / "donnees" / "jeu");
  OptionsProcessus options;
  options.dossier_courant = d.chemin();  // a relative data folder
  const ResultatProcessus r = essai({"donnees", "inconnue"}, options);
  // The exit code is that of any unknown subcommand; the marker is what tells that the folder was
  // loaded first.
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(d / "donnees" / "jeu" / "lanceur-nuvolane.txt"))
      << "the default folder's upkeep writes its marker";
}

TEST(EssaiCadre, ASubcommandWithoutItsParameterFailsWithTheUsage) {
  DossierTemporaire d;
  // `lanceur` is left out because its version is optional in the usage text.
  for (const char* nom : {"dossier", "examiner", "deplacer", "lanceur-telecharger"}) {
    const ResultatProcessus r = essai({d.chemin().string(), nom});
    EXPECT_EQ(r.sortie, Lignes{"ERREUR " + std::string(USAGE)}) << nom;
    EXPECT_EQ(r.code, 1) << nom;
  }
}

TEST(EssaiCadre, ArgumentsBeforeTheSwitchAreIgnored) {
  DossierTemporaire d;
  OptionsProcessus options;
  // lancer_processus is called directly, without the default that essai() applies, so the variable
  // has to be removed by hand.
  options.environnement["LANCEUR_SERVEUR"] = std::nullopt;
  // Code 1 rather than 2 shows that the temporary folder and "inconnue" were taken as the two
  // arguments: `--essai=y` does not count as the switch, and what precedes the real one is
  // dropped.
  const ResultatProcessus r = lancer_processus(
      PROGRAMME_LANCEUR, {"x", "--essai=y", "--essai", d.chemin().string(), "inconnue"}, options);
  EXPECT_EQ(r.sortie, Lignes{"ERREUR " + std::string(USAGE)});
  EXPECT_EQ(r.code, 1);
}

TEST(EssaiCadre, ServerBaseGetsItsFinalSlashAndIsPrintedFirst) {
  DossierTemporaire d;
  struct Cas {
    std::string valeur;
    std::string ligne;
  };
  // A slash is added just when the last character is not one, and the value is not checked as an
  // address. Set but empty differs from removed: it still prints a line, "SERVEUR /".
  const Cas cas[] = {
      {"http://127.0.0.1:1/jeu/", "SERVEUR http://127.0.0.1:1/jeu/"},
      {"http://127.0.0.1:1/jeu", "SERVEUR http://127.0.0.1:1/jeu/"},
      {"", "SERVEUR /"},
      {"pas une adresse", "SERVEUR pas une adresse/"},
  };
  for (const Cas& c : cas) {
    OptionsProcessus options;
    options.environnement["LANCEUR_SERVEUR"] = c.valeur;
    const ResultatProcessus r = essai({d.chemin().string(), "inconnue"}, options);
    EXPECT_EQ(r.sortie, (Lignes{c.ligne, "ERREUR " + std::string(USAGE)})) << c.valeur;
    EXPECT_EQ(r.code, 1);
  }
}

TEST(EssaiCadre, ServerBaseThatIsNotValidTextIsIgnored) {
  DossierTemporaire d;
  OptionsProcessus options;
  // The byte 0xFF cannot occur in UTF-8. The variable is set, yet no SERVEUR line is expected, as
  // if it had been removed.
  options.environnement["LANCEUR_SERVEUR"] = "http://h\xff/";
  const ResultatProcessus r = essai({d.chemin().string(), "inconnue"}, options);
  EXPECT_EQ(r.sortie, Lignes{"ERREUR " + std::string(USAGE)});
  EXPECT_EQ(r.code, 1);
}

TEST(EssaiCadre, AClosedStandardOutputKeepsTheExitCode) {
  DossierTemporaire d;
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process; hence
  // the checks on `signal` beside those on the exit code.
  for (SortieEnfant sortie : {SortieEnfant::fermee, SortieEnfant::tube_ferme}) {
    OptionsProcessus options;
    options.sortie = sortie;
    options.environnement["LANCEUR_SERVEUR"] = "http://127.0.0.1:1/";
    const ResultatProcessus usage = essai({}, options);
    EXPECT_EQ(usage.code, 2);
    EXPECT_EQ(usage.signal, std::nullopt);
    // This path has both a SERVEUR line and an error to print, so more than one write can fail
    // before the exit code is returned.
    const ResultatProcessus inconnue = essai({d.chemin().string(), "inconnue"}, options);
    EXPECT_EQ(inconnue.code, 1);
    EXPECT_EQ(inconnue.signal, std::nullopt);
    EXPECT_TRUE(inconnue.erreurs.empty());
  }
}

}  // namespace
}  // namespace lanceur
