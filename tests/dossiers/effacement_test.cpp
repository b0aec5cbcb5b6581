/*
 * Runs the pre-deletion check, the folder deletion and the uninstall on real folders built under a
 * temporary root. The disk tests build game folders with creer_jeu, make the call, then look at
 * both the returned value or message and what is left on disk, because a correct refusal that had
 * already removed files would still be a failure. The expected messages are mostly English and
 * depend on the global ANGLAIS being true, so the one test that needs French switches it for its
 * own scope and puts it back.
 */
#include "dossiers/effacement.h"

#include <gtest/gtest.h>

#include "dossiers/contexte.h"
#include "dossiers/jeu_de_test.h"
#include "dossiers/parcours.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// Compared with starts_with, so the words that follow may differ from one refusal to another.
constexpr std::string_view PAR_PRUDENCE =
    "To be safe, the launcher only deletes the game folder it created itself";

TEST(VerifierAvantEffacement, SeulUnDossierDuLanceurPasse) {
  test::DossierTemporaire racine;
  // This folder holds the marker but is refused, and the next one is named Cloudmere but has no
  // marker: neither the name nor the marker is enough alone.
  test::creer_jeu(racine / "Jeux", {{"a", "a"}});
  test::ecrire_fichier(racine / "sans-marqueur" / "Cloudmere" / "a", "a");
  test::creer_jeu(racine / "vrai" / "Cloudmere", {{"a", "a"}});
  fs::create_directories(racine / "liens");
  fs::create_directory_symlink(racine / "vrai" / "Cloudmere", racine / "liens" / "Cloudmere");
  // These three hold just the marker and the manifest, and show that the accepted names go beyond
  // the exact spelling "Cloudmere".
  test::creer_jeu(racine / "m1" / "CLOUDMERE", {});
  test::creer_jeu(racine / "m2" / "JEU", {});
  test::creer_jeu(racine / "m3" / "Nuvolane", {});
  test::ecrire_fichier(racine / "f" / "Cloudmere", "un fichier");

  struct Cas {
    fs::path chemin;
    bool accepte;
  };
  // A trailing slash makes the system resolve a link to its target, so the link is tried with and
  // without one and must be refused both ways. The same slash on a real folder must not cause a
  // refusal.
  const Cas cas[] = {
      {racine / "Jeux", false},
      {racine / "sans-marqueur" / "Cloudmere", false},
      {"/", false},
      {racine / "liens" / "Cloudmere", false},
      {(racine / "liens" / "Cloudmere").string() + "/", false},
      {racine / "f" / "Cloudmere", false},
      {racine / "m1" / "CLOUDMERE", true},
      {racine / "m2" / "JEU", true},
      {racine / "m3" / "Nuvolane", true},
      {(racine / "m1" / "CLOUDMERE").string() + "/", true},
  };
  for (const Cas& c : cas) {
    const auto verdict = verifier_avant_effacement(c.chemin);
    EXPECT_EQ(verdict.has_value(), c.accepte) << c.chemin;
    // EXPECT_EQ lets the loop go on after a mismatch, and error() may be read only when there is
    // no value, hence the second test on verdict.
    if (!c.accepte && !verdict) {
      EXPECT_TRUE(verdict.error().starts_with(PAR_PRUDENCE)) << c.chemin << ": " << verdict.error();
    }
    // Refused or accepted, the check itself never deletes anything.
    EXPECT_TRUE(fs::exists(fs::symlink_status(c.chemin))) << c.chemin;
  }
  // A missing folder gets its own message instead of the prudence text, so the two situations stay
  // distinct for the caller.
  const auto absent = verifier_avant_effacement(racine / "absent" / "Cloudmere");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), "The game folder can't be found.");
}

TEST(EffacerDossierJeu, RefusNeTouchePasAuxFichiers) {
  test::DossierTemporaire racine;
  test::creer_jeu(racine / "vrai" / "Cloudmere", {{"Data/a", "a"}});
  fs::create_directories(racine / "liens");
  fs::create_directory_symlink(racine / "vrai" / "Cloudmere", racine / "liens" / "Cloudmere");
  test::creer_jeu(racine / "Jeux", {{"photo.jpg", "souvenir"}});
  // The snapshot holds six regular files, three per game folder. The link is not part of it, which
  // is why its survival is checked separately at the end.
  const auto avant = test::contenu_dossier(racine.chemin());

  for (const fs::path& chemin : {racine / "liens" / "Cloudmere", racine / "Jeux"}) {
    const auto resultat = effacer_dossier_jeu(chemin);
    ASSERT_FALSE(resultat) << chemin;
    EXPECT_TRUE(resultat.error().starts_with(PAR_PRUDENCE));
    // Both entry points must apply the same guard, and the uninstall runs on a path that the plain
    // deletion has just refused.
    const auto resultat_desinstallation = desinstaller_jeu(chemin);
    ASSERT_FALSE(resultat_desinstallation);
    EXPECT_TRUE(resultat_desinstallation.error().starts_with(PAR_PRUDENCE));
  }
  EXPECT_TRUE(fs::is_symlink(racine / "liens" / "Cloudmere"));
  EXPECT_EQ(test::contenu_dossier(racine.chemin()), avant);
}

TEST(DesinstallerJeu, LibereLaTailleDuDossierSansSuivreLesLiens) {
  test::DossierTemporaire racine;
  const fs::path jeu = racine / "Cloudmere";
  test::creer_jeu(jeu, {{"Bin/jeu", std::string(3000, 'x')},
                        {"Data/Maps/carte", std::string(70'000, 'm')},
                        {std::string(NOM_TELECHARGEMENT) + "/ab/piece", "p"}});
  test::ecrire_fichier(racine / "Photos" / "vacances.jpg", "souvenir");
  // Both links lead out of the game folder, one to a folder and one to a file. A deletion that
  // followed either would destroy "souvenir".
  fs::create_directory_symlink(racine / "Photos", jeu / "Data" / "Photos");
  fs::create_symlink(racine / "Photos" / "vacances.jpg", jeu / "vacances.jpg");
  // Measured before the uninstall, since taille_dossier gives 0 once the folder is gone.
  const std::uint64_t attendu = taille_dossier(jeu);

  const auto libere = desinstaller_jeu(jeu);
  ASSERT_TRUE(libere) << libere.error();
  EXPECT_EQ(*libere, attendu);
  // symlink_status looks at the entry itself, so even a dangling link left at this path would
  // count as a leftover.
  EXPECT_FALSE(fs::exists(fs::symlink_status(jeu)));
  EXPECT_EQ(test::lire_fichier(racine / "Photos" / "vacances.jpg"), "souvenir");

  const auto encore = desinstaller_jeu(jeu);
  ASSERT_FALSE(encore);
  EXPECT_EQ(encore.error(), "The game folder can't be found.");
}

TEST(DesinstallerJeu, UnFichierQuiResisteArreteEtUnSecondEssaiFinit) {
  test::DossierTemporaire racine;
  const fs::path jeu = racine / "Cloudmere";
  test::creer_jeu(jeu, {{"Data/a", "a"}, {"Data/b", "b"}, {"c", "c"}});
  // Declared after racine and therefore destroyed before it, so the lock is lifted ahead of the
  // folder's own cleanup even when an ASSERT returns early.
  test::Immuable verrou(jeu / "Data" / "b");
  if (!verrou.actif()) GTEST_SKIP() << "neither chattr +i nor permissions can make a deletion fail here";

  const auto premier = desinstaller_jeu(jeu);
  ASSERT_FALSE(premier);
  EXPECT_EQ(premier.error(), "A game file can't be deleted (access denied): close the game and try again.");
  // The marker has to outlive a partial deletion: without it the second attempt would be refused
  // as a folder the launcher did not create. Nothing is asserted about Data/a or c, which may or
  // may not be gone by then.
  EXPECT_TRUE(fs::is_regular_file(jeu / NOM_MARQUEUR));
  EXPECT_TRUE(fs::exists(jeu / "Data" / "b"));

  verrou.lever();
  const auto second = desinstaller_jeu(jeu);
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(fs::exists(jeu));
}

TEST(DesinstallerJeu, JeuEnMarcheRienNEstMesure) {
  test::DossierTemporaire racine;
  const fs::path jeu = racine / "Cloudmere";
  test::creer_jeu(jeu, {{"a", "a"}});
  test::ProgrammeDansDossier programme(jeu);
  // Without a running program the uninstall would have no reason to refuse, and the test would
  // prove nothing.
  ASSERT_TRUE(programme.actif());
  const auto resultat = desinstaller_jeu(jeu);
  ASSERT_FALSE(resultat);
  EXPECT_EQ(resultat.error(), "Close the game before uninstalling it.");
  EXPECT_TRUE(fs::exists(jeu / "a"));
}

TEST(MessageEffacementImpossible, TexteCourtDeLErreur) {
  EXPECT_EQ(
      message_effacement_impossible(std::make_error_code(std::errc::device_or_resource_busy)),
      "A game file can't be deleted (the file is used by another program): close the game and try again.");
  // The destructor restores English even if a check fails. ANGLAIS is shared by the whole test
  // process, so leaving it false would break later tests that expect English text.
  struct EnFrancais {
    EnFrancais() { ANGLAIS = false; }
    ~EnFrancais() { ANGLAIS = true; }
  } francais;
  // The same condition given as a raw system code instead of a generic one must lead to the same
  // reason.
  EXPECT_EQ(message_effacement_impossible(std::error_code(EBUSY, std::system_category())),
            "Un fichier du jeu ne peut pas être effacé (le fichier est utilisé par un autre programme) : "
            "ferme le jeu "
            "puis réessaie.");
}

}  // namespace
}  // namespace lanceur
