// The folder subcommands of the test command line, run through the built
// program as a script would: folder change, move plan, move and uninstall.
#include <gtest/gtest.h>

#include <algorithm>

#include "dossiers/contexte.h"
#include "dossiers/jeu_de_test.h"
#include "dossiers/parcours.h"
#include "essai/essai_commun.h"
#include "main/services/taille.h"
#include "support/dossier_temporaire.h"
#include "support/montage_lie.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Lignes = std::vector<std::string>;

// "OK <texte> (<s> s)" without its time, or the line unchanged.
std::string sans_duree(const std::string& ligne) {
  // A line that isn't a finished "OK" result comes back whole, so a failed comparison shows the
  // full error. The cut is made at the last " (", which keeps a parenthesis inside the text: "OK
  // /a (b) (0.3 s)" gives "OK /a (b)".
  if (!ligne.starts_with("OK ") || !ligne.ends_with(" s)")) return ligne;
  return ligne.substr(0, ligne.rfind(" ("));
}

// Keeps the order of the stages and drops the counters. Only consecutive repeats are merged, so a
// stage that came back later would be listed twice and fail the comparison.
std::vector<std::string> etapes(const ResultatProcessus& r) {
  std::vector<std::string> vues;
  for (const std::string& ligne : r.sortie) {
    if (!ligne.starts_with("PROGRESSION ")) continue;
    // 12 is the length of "PROGRESSION " with its space. In "PROGRESSION copie 5 / 10" the next
    // space is at 17, so five characters are taken: "copie".
    const std::string etape = ligne.substr(12, ligne.find(' ', 12) - 12);
    if (vues.empty() || vues.back() != etape) vues.push_back(etape);
  }
  return vues;
}

// A data folder whose setting names an installed game in <tmp>/Jeux/Cloudmere.
struct JeuEnEssai {
  // Must stay the first member: members are initialised in declaration order and the two paths
  // below are built from it.
  DossierTemporaire racine;
  fs::path donnees = racine / "donnees";
  fs::path jeu = racine / "Jeux" / "Cloudmere";

  explicit JeuEnEssai(std::map<std::string, std::string> fichiers = {
                          {"Bin/jeu", "programme"}, {"Data/carte", std::string(5000, 'c')}}) {
    creer_jeu(jeu, fichiers);
    // The setting is saved through the launcher's own code, so the program under test reads a real
    // record. EXPECT is used because ASSERT returns from the function, which a constructor doesn't
    // allow.
    EXPECT_TRUE(enregistrer_reglage(donnees, jeu).has_value());
    // The parent that the move tests aim at. It lies in the same temporary tree as the game, so a
    // plain rename can do the move.
    fs::create_directories(racine / "Ailleurs");
  }
  // The raw text, so that a refused command can be shown to have left the setting unchanged to the
  // byte.
  std::string reglage() const { return lire_fichier(donnees / "config.json"); }
};

// A parent whose name is not valid UTF-8 can't be saved as the setting
// without becoming another name: it is a folder that can't be found.
TEST(EssaiDossiers, UnParentQuiNEstPasDuTexteEstIntrouvable) {
  JeuEnEssai j;
  // 0xE9 opens a three-byte UTF-8 sequence and nothing follows it, so the name is invalid text,
  // though Linux accepts it as a file name. The folder is really created: the refusal comes from
  // its name, not from its absence.
  const fs::path parent = j.racine / "Ailleurs" / "caf\xe9";
  fs::create_directories(parent);
  const std::string avant = j.reglage();
  // The folder change on a data folder without a game, the move on an
  // installed one.
  const fs::path vierge = j.racine / "vierge";
  const std::pair<fs::path, const char*> cas[] = {
      {vierge, "dossier"}, {j.donnees, "examiner"}, {j.donnees, "deplacer"}};
  for (const auto& [donnees, nom] : cas) {
    const ResultatProcessus r = essai({donnees.string(), nom, parent.string()});
    // The whole output is compared, so no progress line may come before the error.
    EXPECT_EQ(r.sortie, Lignes{"ERREUR This folder can't be found."}) << nom;
    EXPECT_EQ(r.code, 1) << nom;
  }
  EXPECT_EQ(j.reglage(), avant);
  // A refused choice must not leave a setting behind in a data folder that had none.
  EXPECT_FALSE(fs::exists(vierge / "config.json"));
  EXPECT_TRUE(fs::exists(j.jeu / "Data/carte"));
  EXPECT_TRUE(fs::is_empty(parent));
}

// The three commands that need a parent answer with the usage line and code 1 when it is left out.
TEST(EssaiDossiers, SansParametreLUsage) {
  DossierTemporaire d;
  for (const char* nom : {"dossier", "examiner", "deplacer"}) {
    const ResultatProcessus r = essai({d.chemin().string(), nom});
    EXPECT_EQ(r.sortie, Lignes{"ERREUR " + std::string(USAGE)}) << nom;
    EXPECT_EQ(r.code, 1) << nom;
  }
}

// The three runs share one data folder and their order matters: the default can only be seen to
// replace a choice if a choice was saved first.
TEST(EssaiDossiers, DossierChoisiPuisDefaut) {
  DossierTemporaire d;
  const fs::path donnees = d / "donnees";
  fs::create_directories(d / "Parent");

  ResultatProcessus r = essai({donnees.string(), "dossier", (d / "Parent").string()});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  ASSERT_EQ(r.sortie.size(), 1u);
  EXPECT_EQ(sans_duree(r.sortie[0]), "OK " + (d / "Parent" / "Cloudmere").string());
  // The setting holds the game's own folder under the chosen parent, not the parent itself.
  EXPECT_NE(lire_fichier(donnees / "config.json").find("Parent/Cloudmere"), std::string::npos);

  // Only the exact word is the default; "Defaut" is a parent folder.
  r = essai({donnees.string(), "dossier", "Defaut"});
  EXPECT_EQ(r.sortie, Lignes{"ERREUR This folder can't be found."});
  EXPECT_EQ(r.code, 1);

  r = essai({donnees.string(), "dossier", "defaut"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK " + (donnees / "jeu").string());
  // Going back to the default removes the entry instead of storing the default path, which leaves
  // an empty object.
  EXPECT_EQ(lire_fichier(donnees / "config.json"), "{}");
}

TEST(EssaiDossiers, ExaminerDonneLePlanEnJson) {
  JeuEnEssai j;
  const ResultatProcessus r = essai({j.donnees.string(), "examiner", (j.racine / "Ailleurs").string()});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  // The expected text stops before the size, and the free space is only looked for by its key,
  // since its value changes with the disk. The path goes into the JSON unescaped, which holds as
  // long as it has no quote or backslash.
  const std::string debut = "OK {\"destination\":\"" + (j.racine / "Ailleurs" / "Cloudmere").string() +
                            "\",\"copie\":false,\"taille\":";
  EXPECT_TRUE(r.sortie.back().starts_with(debut)) << r.sortie.back();
  EXPECT_NE(r.sortie.back().find(",\"libre\":"), std::string::npos);
}

TEST(EssaiDossiers, DeplacerAvecEtSansCopieForcee) {
  struct Cas {
    std::vector<std::string> option;
    std::vector<std::string> etapes;
  };
  // The option is matched exactly: "--COPIE" gives the same stages as no option at all. A forced
  // copy goes through copying, checking and erasing even where a rename would do.
  const Cas cas[] = {
      {{"--copie"}, {"copie", "verification-copie", "effacement", "fini"}},
      {{"--COPIE"}, {"deplacement", "fini"}},
      {{}, {"deplacement", "fini"}},
  };
  for (const Cas& c : cas) {
    // Each case needs its own game, because a successful move empties the source.
    JeuEnEssai j;
    const fs::path destination = j.racine / "Ailleurs" / "Cloudmere";
    // Taken before the run: afterwards the source is gone and there would be nothing to compare
    // the destination with.
    const auto avant = contenu_dossier(j.jeu);
    std::vector<std::string> arguments{j.donnees.string(), "deplacer", (j.racine / "Ailleurs").string()};
    arguments.insert(arguments.end(), c.option.begin(), c.option.end());
    const ResultatProcessus r = essai(arguments);
    ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
    EXPECT_EQ(etapes(r), c.etapes) << ::testing::PrintToString(r.sortie);
    EXPECT_EQ(sans_duree(r.sortie.back()), "OK The game is now in " + destination.string() + ".");
    EXPECT_EQ(contenu_dossier(destination), avant);
    EXPECT_FALSE(fs::exists(j.jeu));
    // The setting is read back through the launcher's loader, which proves that the next start
    // will find the game at its new place.
    EXPECT_EQ(charger_dossiers(j.donnees).dossier_jeu, destination);
  }
}

// A folder inside the game folder reached through a bind mount: the preview
// and both kinds of move refuse it, and the game stays whole where it was. A
// second mount of the game's file system is a copy in the preview, as the
// rename finds it.
TEST(EssaiDossiers, UnMontageLieDansLeJeuEstRefuse) {
  JeuEnEssai j;
  // A mount point must exist before something can be mounted on it.
  fs::create_directories(j.racine / "vue-data");
  fs::create_directories(j.racine / "vue-ailleurs");
  // The mount objects are declared after the game, so they are destroyed before its temporary
  // folder. Where the mount can't be made, the test is skipped, not failed.
  auto data = MontageLie::creer(j.racine, j.jeu / "Data", j.racine / "vue-data");
  if (!data) GTEST_SKIP() << data.error();
  auto ailleurs = MontageLie::creer(j.racine, j.racine / "Ailleurs", j.racine / "vue-ailleurs");
  if (!ailleurs) GTEST_SKIP() << ailleurs.error();
  const auto avant = contenu_dossier(j.jeu);
  const std::string reglage = j.reglage();
  // This path shares no text with the game folder beyond the temporary root, so comparing path
  // strings alone would not see that it leads inside the game.
  const std::string vue = (j.racine / "vue-data").string();

  // The first element spells out its type so that the list's type can be deduced; the others can
  // then be plain braces.
  for (const std::vector<std::string>& commande :
       {std::vector<std::string>{"examiner", vue}, {"deplacer", vue}, {"deplacer", vue, "--copie"}}) {
    std::vector<std::string> arguments{j.donnees.string()};
    arguments.insert(arguments.end(), commande.begin(), commande.end());
    const ResultatProcessus r = essai(arguments);
    EXPECT_EQ(r.sortie, Lignes{"ERREUR This folder is inside the game folder. Choose another place."})
        << ::testing::PrintToString(commande);
    EXPECT_EQ(r.code, 1);
    // Checked after each command, so a failure points at the one that touched the game.
    EXPECT_EQ(contenu_dossier(j.jeu), avant);
    EXPECT_EQ(j.reglage(), reglage);
  }

  // Both sides are on one file system, yet Linux refuses a rename across two mount points. The
  // plan must therefore say "copie":true, although the same folder under its own path would not
  // need a copy.
  const ResultatProcessus r = essai({j.donnees.string(), "examiner", (j.racine / "vue-ailleurs").string()});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_TRUE(r.sortie.back().starts_with(
      "OK {\"destination\":\"" + (j.racine / "vue-ailleurs" / "Cloudmere").string() + "\",\"copie\":true,"))
      << r.sortie.back();
}

TEST(EssaiDossiers, CopieTueeEnCoursPuisReprise) {
  // 48u << 20 is 50,331,648 bytes, large enough for the kill to land while the copy is still going
  // on.
  JeuEnEssai j({{"Bin/jeu", "programme"}, {"Data/gros.pak", std::string(48u << 20, 'g')}});
  const fs::path destination = j.racine / "Ailleurs" / "Cloudmere";
  const auto avant = contenu_dossier(j.jeu);
  const std::string reglage = j.reglage();
  const std::vector<std::string> arguments{j.donnees.string(), "deplacer", (j.racine / "Ailleurs").string(),
                                           "--copie"};

  OptionsProcessus options;
  // The program is killed as soon as its first copy report is read.
  options.tuer_si = commence_par("PROGRESSION copie ");
  const ResultatProcessus tue = essai(arguments, options);
  // If the run ended before the kill, the checks below would prove nothing, so the test stops
  // here.
  ASSERT_TRUE(tue.tue) << ::testing::PrintToString(tue.sortie);
  // Until the copy is complete and checked, the source stays whole and the setting still names it.
  // The marker in the destination shows that what is there is unfinished.
  EXPECT_EQ(contenu_dossier(j.jeu), avant);
  EXPECT_EQ(j.reglage(), reglage);
  EXPECT_TRUE(fs::exists(destination / NOM_COPIE_EN_COURS));

  // The same command without the kill. It must accept the partly filled destination left by the
  // first run.
  const ResultatProcessus reprise = essai(arguments);
  ASSERT_EQ(reprise.code, 0) << ::testing::PrintToString(reprise.sortie);
  EXPECT_EQ(sans_duree(reprise.sortie.back()), "OK The game is now in " + destination.string() + ".");
  EXPECT_EQ(contenu_dossier(destination), avant);
  EXPECT_FALSE(fs::exists(j.jeu));
}

TEST(EssaiDossiers, DesinstallerDonneLaTailleLiberee) {
  JeuEnEssai j;
  // Measured first, since the folder no longer exists after the command. The expected text uses
  // the launcher's own formatter, so both are rounded alike.
  const std::uint64_t taille = taille_dossier(j.jeu);
  const ResultatProcessus r = essai({j.donnees.string(), "desinstaller"});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK " + formater_taille(taille) + " libérés");
  EXPECT_FALSE(fs::exists(j.jeu));

  // A second uninstall is an error, not a success that frees nothing.
  const ResultatProcessus encore = essai({j.donnees.string(), "desinstaller"});
  EXPECT_EQ(encore.sortie, Lignes{"ERREUR The game folder can't be found."});
  EXPECT_EQ(encore.code, 1);
}

}  // namespace
}  // namespace lanceur
