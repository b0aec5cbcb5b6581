// The child-process helper that the end-to-end tests rest on.
#include "support/processus_test.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

using namespace test;
using Lignes = std::vector<std::string>;
using namespace std::chrono_literals;

const std::filesystem::path SH{"/bin/sh"};

TEST(ProcessusTest, CollectsLinesExitCodeEnvironmentAndFolder) {
  DossierTemporaire d;
  OptionsProcessus options;
  options.environnement["VARIABLE_TEST"] = "valeur";
  // An empty optional removes the variable from the child. "${HOME-absent}" gives "absent" only
  // when HOME is unset; an empty HOME would print an empty line.
  options.environnement["HOME"] = std::nullopt;
  options.dossier_courant = d.chemin();
  const ResultatProcessus r = lancer_processus(
      SH,
      {"-c", "echo \"$VARIABLE_TEST\"; echo \"${HOME-absent}\"; pwd; echo erreur >&2; printf fin; exit 3"},
      options);
  // "fin" has no newline after it, so this also checks that an unfinished last line is kept.
  EXPECT_EQ(r.sortie, (Lignes{"valeur", "absent", d.chemin().string(), "fin"}));
  EXPECT_EQ(r.erreurs, Lignes{"erreur"});
  EXPECT_EQ(r.code, 3);
  EXPECT_FALSE(r.tue);
}

TEST(ProcessusTest, KillsWhenALineMatchesAndWhenTheBoundRunsOut) {
  OptionsProcessus options;
  options.tuer_si = commence_par("deux");
  options.delai = 20s;
  // The exec makes sleep take the shell's place, so the signal reaches the sleeping process
  // itself. Sleeping for 30 s outlasts the 20 s bound: only the match on "deux" can end the run
  // with `tue` set.
  const ResultatProcessus tue = lancer_processus(SH, {"-c", "echo un; echo deux; exec sleep 30"}, options);
  EXPECT_TRUE(tue.tue);
  EXPECT_EQ(tue.signal, SIGKILL);
  EXPECT_EQ(tue.sortie, (Lignes{"un", "deux"}));

  OptionsProcessus court;
  court.delai = 200ms;
  const ResultatProcessus depasse = lancer_processus(SH, {"-c", "exec sleep 30"}, court);
  EXPECT_TRUE(depasse.delai_depasse);
  EXPECT_EQ(depasse.signal, SIGKILL);
}

TEST(ProcessusTest, WaitsForALineWhileTheChildRuns) {
  ProcessusTest p(SH, {"-c", "echo pret 42; exec sleep 30"});
  EXPECT_EQ(p.attendre_ligne(contient("pret"), 10s), "pret 42");
  // The child is still asleep here, so the empty result comes from the 50 ms running out, not from
  // the end of the output.
  EXPECT_EQ(p.attendre_ligne(contient("jamais"), 50ms), std::nullopt);
  p.envoyer_signal(SIGTERM);
  EXPECT_EQ(p.attendre(10s).signal, SIGTERM);
}

}  // namespace
}  // namespace lanceur
