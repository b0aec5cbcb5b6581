/*
 * Exercises `deplacer_jeu` against real folders, mounts and file locks, and checks the disk, the
 * saved setting and the progress reports after each move. The `Deplacement` fixture builds a game
 * and its setting in a temporary folder, then reloads the setting from disk for each move. Its
 * report callback doubles as a hook, so a test can damage a file, fill a drive or mount something
 * at a known step of the move. Expected contents are captured before the move, because a
 * successful one removes the source. Tests that need a mount or a lock skip themselves where the
 * system refuses it.
 */
#include "dossiers/deplacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "dossiers/genre.h"
#include "dossiers/jeu_de_test.h"
#include "support/dossier_temporaire.h"
#include "support/montage_lie.h"
#include "support/sans_blocage.h"

namespace lanceur {

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// `Progression` and not in the unnamed one below. Failed comparisons then show reports as "copie 0
// / 70000" instead of raw bytes.
void PrintTo(const Progression& p, std::ostream* sortie) {
  *sortie << p.etape << " " << p.fait << " / " << p.total;
}

namespace {

namespace fs = std::filesystem;

// Three times `TAMPON_COPIE` plus 5 bytes, so the size is not a multiple of that constant and a
// loss at the tail shows up. The bytes vary with their position: index 0 gives 0, index 1 gives
// 7919 >> 3 = 989, whose low byte is 221. A truncated, shifted or zero-filled copy therefore
// compares as different.
const std::string GROS = [] {
  std::string octets(3 * TAMPON_COPIE + 5, '\0');
  for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = static_cast<char>((i * 7919) >> 3);
  return octets;
}();

// A game installed in <tmp>/Jeux/Cloudmere and named by "config.json"; every
// progress report is kept, and `a_chaque_rapport` may act on the disk from
// inside the move, at a chosen step.
struct Deplacement {
  // Declared first because the paths below are built from it. Members are destroyed in reverse
  // order, so it also outlives them.
  test::DossierTemporaire racine;
  fs::path donnees = racine / "donnees";
  fs::path jeu = racine / "Jeux" / "Cloudmere";
  std::vector<Progression> rapports;
  std::function<void(const Progression&)> a_chaque_rapport;
  // The lambda holds `this`, so a fixture must stay where it was built. It reads
  // `a_chaque_rapport` at each call, which lets a test install its hook after construction. The
  // hook runs before the report is stored: from inside it, `rapports` doesn't contain the current
  // step yet.
  SuiviProgression suivi{[this](Progression p) {
    if (a_chaque_rapport) a_chaque_rapport(p);
    rapports.push_back(std::move(p));
  }};

  // The two `lanceur-telechargement` folders differ on purpose: the one at the top is the piece
  // cache that a copy leaves out, the one under `Data` is ordinary game content that must travel.
  // The setting is checked with EXPECT because ASSERT returns from the function and can't be used
  // in a constructor.
  Deplacement() {
    test::creer_jeu(jeu, {{"Bin/jeu", "programme"},
                          {"Data/gros.pak", GROS},
                          {"Data/Maps/carte", std::string(70'000, 'm')},
                          {"Data/lanceur-telechargement/y", "y"},
                          {"lanceur-telechargement/ab/piece", "piece"}});
    fs::create_directories(jeu / "Vide");
    EXPECT_TRUE(enregistrer_reglage(donnees, jeu));
  }

  // Read from disk at each call, so after a move it tells what was really saved, not what the
  // fixture started with.
  ContexteDossiers contexte() const { return charger_dossiers(donnees); }
  std::string reglage() const { return test::lire_fichier(donnees / "config.json"); }

  // With `copie_forcee` the copy path runs even inside one volume, so most copy tests need no
  // second mount.
  Resultat<std::string> deplacer(const fs::path& parent, bool copie_forcee = false) {
    return deplacer_jeu(contexte(), parent, copie_forcee, suivi);
  }

  // What a copy must carry: everything but the top-level piece cache.
  std::map<std::string, std::string> attendu_apres_copie() const {
    // Reads the game folder as it is now, so call it before the move. The prefix is anchored at
    // the start and ends with a slash: "lanceur-telechargement/ab/piece" is dropped, while
    // "Data/lanceur-telechargement/y" stays.
    auto contenu = test::contenu_dossier(jeu);
    std::erase_if(contenu, [](const auto& e) { return e.first.starts_with("lanceur-telechargement/"); });
    return contenu;
  }

  // Keeps the reports at either end of a count and drops those in between, whose number depends on
  // the file sizes. {"copie", 0, 900} becomes "copie 0", {"copie", 400, 900} is dropped and
  // {"fini", 900, 900} becomes "fini 900". A "copie" report that reached its total would be kept
  // too, so comparing the whole list also proves there was none.
  std::vector<std::string> etapes_forcees() const {
    std::vector<std::string> etapes;
    for (const Progression& p : rapports)
      if (p.fait == 0 || p.fait == p.total) etapes.push_back(p.etape + " " + std::to_string(p.fait));
    return etapes;
  }
};

TEST(DeplacerJeu, MemeVolumeUnSeulRenommage) {
  Deplacement d;
  const auto avant = test::contenu_dossier(d.jeu);
  fs::create_directories(d.racine / "Ailleurs");
  const fs::path destination = d.racine / "Ailleurs" / "Cloudmere";

  const auto reponse = d.deplacer(d.racine / "Ailleurs");
  ASSERT_TRUE(reponse) << reponse.error();
  EXPECT_EQ(*reponse, "The game is now in " + destination.string() + ".");
  // A rename has no bytes to count, so both reports carry 0 / 0. A "copie" step here would mean
  // that the move had copied needlessly.
  EXPECT_EQ(d.rapports, (std::vector<Progression>{{"deplacement", 0, 0}, {"fini", 0, 0}}));
  EXPECT_EQ(test::contenu_dossier(destination), avant);  // the piece cache travels too
  // `Vide` holds no file whose content could be compared, so its arrival is checked by itself.
  EXPECT_TRUE(fs::is_directory(destination / "Vide"));
  EXPECT_FALSE(fs::exists(d.jeu));
  EXPECT_EQ(d.contexte().dossier_jeu, destination);
}

TEST(DeplacerJeu, AutreVolumeCopieVerifieeEtAncienDossierEfface) {
  Deplacement d;
  test::SecondVolume volume(256);
  if (volume.chemin().empty()) GTEST_SKIP() << test::SecondVolume::RAISON;
  const fs::path destination = volume.chemin() / "Cloudmere";
  const auto attendu = d.attendu_apres_copie();
  std::uint64_t total = 0;
  for (const auto& [relatif, contenu] : attendu) total += contenu.size();

  // Starts as true so that the test fails if the hook never sees the start of the verification.
  // When it does, the marker must be absent and the copy marker present: false || !true gives
  // false, the value expected below.
  bool marqueur_avant_verification = true;
  d.a_chaque_rapport = [&](const Progression& p) {
    if (p.etape == "verification-copie" && p.fait == 0)
      marqueur_avant_verification =
          fs::exists(destination / NOM_MARQUEUR) || !fs::exists(destination / NOM_COPIE_EN_COURS);
  };
  const auto reponse = d.deplacer(volume.chemin());
  ASSERT_TRUE(reponse) << reponse.error();
  EXPECT_EQ(*reponse, "The game is now in " + destination.string() + ".");
  EXPECT_EQ(test::contenu_dossier(destination), attendu);
  EXPECT_FALSE(marqueur_avant_verification) << "the marker must arrive last, after the copy marker";
  EXPECT_FALSE(fs::exists(d.jeu));
  EXPECT_EQ(d.contexte().dossier_jeu, destination);
  // The exact list also fixes the order: the old folder is deleted only after the copy has been
  // verified. The last count equals the summed sizes of the expected files, so the piece cache
  // isn't counted.
  EXPECT_EQ(d.etapes_forcees(), (std::vector<std::string>{"copie 0", "verification-copie 0", "effacement 0",
                                                          "fini " + std::to_string(total)}));
  EXPECT_EQ(d.rapports.back(), (Progression{"fini", total, total}));
}

// Another mount of the same file system: the rename would fail across
// mounts, so the plan copies from the start and checks the space.
TEST(DeplacerJeu, AutreMontageDuMemeSystemeDeFichiersCopie) {
  Deplacement d;
  fs::create_directories(d.racine / "source-montage");
  fs::create_directories(d.racine / "Monte");
  // Declared after the fixture and so destroyed before it: the mount is gone by the time the
  // temporary folder is deleted.
  const auto montage = test::MontageLie::creer(d.racine, d.racine / "source-montage", d.racine / "Monte");
  if (!montage) GTEST_SKIP() << montage.error() << ": can't make a rename fail across mount points";
  const auto attendu = d.attendu_apres_copie();

  const auto reponse = d.deplacer(d.racine / "Monte");
  ASSERT_TRUE(reponse) << reponse.error();
  ASSERT_FALSE(d.rapports.empty());
  // The first report is already "copie", so no rename was tried. The total is taken from the last
  // report, which checks that the move announced the same total from start to end.
  EXPECT_EQ(d.rapports.front(), (Progression{"copie", 0, d.rapports.back().total}));
  EXPECT_EQ(test::contenu_dossier(d.racine / "Monte" / "Cloudmere"), attendu);
  EXPECT_FALSE(fs::exists(d.jeu));
}

// A rename the plan expects to work may still be refused as one between two
// volumes (an overlay file system can't rename a folder of its lower layer):
// the move then copies.
TEST(DeplacerJeu, RenommageRefuseParLeSystemeVersLaCopie) {
  // The fixture isn't used here because the game must first exist in the lower layer and then be
  // reached, and named by the setting, through the merged view.
  test::DossierTemporaire racine;
  const fs::path dessous = racine / "dessous";
  test::creer_jeu(dessous / "Jeux" / "Cloudmere", {{"Bin/jeu", "programme"}, {"Data/carte", "carte"}});
  fs::create_directories(dessous / "Ailleurs");
  // The upper layer, the work folder and the mount point that an overlay mount needs.
  for (const char* nom : {"dessus", "travail", "vue"}) fs::create_directories(racine / nom);
  const auto montage =
      test::MontageLie::superposer(racine, dessous, racine / "dessus", racine / "travail", racine / "vue");
  if (!montage) GTEST_SKIP() << montage.error() << ": can't make a rename fail on one mount";
  const fs::path jeu = racine / "vue" / "Jeux" / "Cloudmere";
  const fs::path donnees = racine / "donnees";
  ASSERT_TRUE(enregistrer_reglage(donnees, jeu));
  const auto attendu = test::contenu_dossier(jeu);
  std::vector<Progression> rapports;
  SuiviProgression suivi([&](Progression p) { rapports.push_back(std::move(p)); });

  const auto reponse = deplacer_jeu(charger_dossiers(donnees), racine / "vue" / "Ailleurs", false, suivi);
  ASSERT_TRUE(reponse) << reponse.error();
  ASSERT_GE(rapports.size(), 2u);
  // The first report shows that a rename was attempted, the second that its refusal led to a copy.
  // The whole content is expected since this game has no piece cache.
  EXPECT_EQ(rapports.front(), (Progression{"deplacement", 0, 0}));
  EXPECT_EQ(rapports[1].etape, "copie");
  EXPECT_EQ(test::contenu_dossier(racine / "vue" / "Ailleurs" / "Cloudmere"), attendu);
  EXPECT_FALSE(fs::exists(jeu));
}

// A folder reached by a second path: the game folder, or a folder inside it,
// through a bind mount; the game lying inside an unfinished copy that the
// move would clear. Every move is refused and nothing is touched.
TEST(DeplacerJeu, UnDossierParDeuxCheminsNePerdJamaisLeJeu) {
  Deplacement d;
  // A destination that carries the copy marker, and so looks clearable, yet has a complete game
  // two levels down.
  const fs::path copie = d.racine / "P" / "Cloudmere";
  test::ecrire_fichier(copie / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  test::creer_jeu(copie / "sous" / "Cloudmere", {{"Bin/jeu", "autre partie"}});
  for (const char* nom : {"vue-data", "vue-jeu", "vue-sous"}) fs::create_directories(d.racine / nom);
  // Holds the mounts until the test ends. A skip in the loop returns from the test, which also
  // undoes the mounts already made.
  std::vector<test::MontageLie> montages;
  for (const auto& [source, cible] :
       {std::pair{d.jeu / "Data", d.racine / "vue-data"}, std::pair{d.jeu, d.racine / "vue-jeu"},
        std::pair{copie / "sous", d.racine / "vue-sous"}}) {
    auto montage = test::MontageLie::creer(d.racine, source, cible);
    if (!montage) GTEST_SKIP() << montage.error();
    montages.push_back(std::move(*montage));
  }
  const std::string dedans = "This folder is inside the game folder. Choose another place.";
  const auto avant = test::contenu_dossier(d.jeu);
  const std::string reglage = d.reglage();
  for (bool copie_forcee : {false, true}) {
    // As text, `vue-data` has nothing in common with the game's path, so comparing path strings
    // would accept it. The folders must be recognised by what they are on disk.
    for (const auto& [parent, message] :
         {std::pair{d.racine / "vue-data", dedans}, std::pair{d.racine / "vue-data" / "Maps", dedans},
          std::pair{d.racine / "vue-jeu", std::string("The game is already in this folder.")}}) {
      const auto reponse = d.deplacer(parent, copie_forcee);
      ASSERT_FALSE(reponse) << parent;
      EXPECT_EQ(reponse.error(), message) << parent;
      EXPECT_EQ(test::contenu_dossier(d.jeu), avant) << parent;
      EXPECT_EQ(d.reglage(), reglage) << parent;
    }
  }
  // Six refusals, three parents in two modes, and not one report: the checks come before the first
  // step.
  EXPECT_TRUE(d.rapports.empty());

  // The setting now names the nested game through its second path. Moving it to `P` makes
  // `P/Cloudmere` the destination, which is the very folder that contains it: clearing that
  // unfinished copy would delete the game about to be moved.
  const fs::path jeu_dans_la_copie = d.racine / "vue-sous" / "Cloudmere";
  ASSERT_TRUE(enregistrer_reglage(d.donnees, jeu_dans_la_copie));
  const auto avant_copie = test::contenu_dossier(copie);
  const auto reponse = d.deplacer(d.racine / "P");
  ASSERT_FALSE(reponse);
  EXPECT_EQ(reponse.error(), "There is already a \u201c" + copie.string() +
                                 "\u201d folder with other files in it. Choose another place.");
  EXPECT_EQ(test::contenu_dossier(copie), avant_copie);
  EXPECT_EQ(test::lire_fichier(jeu_dans_la_copie / "Bin" / "jeu"), "autre partie");
}

TEST(DeplacerJeu, CopieForceeRemplaceUneCopieInterrompue) {
  Deplacement d;
  const fs::path destination = d.racine / "Ailleurs" / "Cloudmere";
  test::ecrire_fichier(destination / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  // A leftover that the game doesn't have. The equality below fails if the old copy is merely
  // written over instead of cleared first.
  test::ecrire_fichier(destination / "reste-d-avant", "vieux");
  const auto attendu = d.attendu_apres_copie();
  // The content comparison covers names and bytes but not permissions, hence the explicit mode
  // here and the separate check at the end.
  fs::permissions(d.jeu / "Bin" / "jeu", fs::perms(0755));

  const auto reponse = d.deplacer(d.racine / "Ailleurs", true);
  ASSERT_TRUE(reponse) << reponse.error();
  EXPECT_EQ(test::contenu_dossier(destination), attendu);
  EXPECT_FALSE(fs::exists(d.jeu));
  EXPECT_EQ(d.etapes_forcees().front(), "copie 0");
  // The game's program must still start from its new place.
  EXPECT_NE(fs::status(destination / "Bin" / "jeu").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// Links inside the game folder are neither followed nor carried, and what
// they point at is never touched, by the copy or by the old folder's deletion.
TEST(DeplacerJeu, LiensDansLeJeuNiSuivisNiTouches) {
  for (bool copie_forcee : {false, true}) {
    Deplacement d;
    test::ecrire_fichier(d.racine / "Photos" / "vacances.jpg", "souvenir");
    // Taken before the links are created, so it describes the game without them, which is what a
    // copy must produce.
    const auto attendu = d.attendu_apres_copie();
    fs::create_directory_symlink(d.racine / "Photos", d.jeu / "Data" / "Photos");
    fs::create_symlink(d.racine / "Photos" / "vacances.jpg", d.jeu / "vacances.jpg");
    const fs::path destination = d.racine / "Ailleurs" / "Cloudmere";
    fs::create_directories(destination.parent_path());

    const auto reponse = d.deplacer(d.racine / "Ailleurs", copie_forcee);
    ASSERT_TRUE(reponse) << reponse.error();
    EXPECT_FALSE(fs::exists(d.jeu));
    EXPECT_EQ(test::contenu_dossier(d.racine / "Photos"),
              (std::map<std::string, std::string>{{"vacances.jpg", "souvenir"}}));
    // A rename carries the links as they are; a copy leaves them out.
    EXPECT_EQ(fs::is_symlink(destination / "Data" / "Photos"), !copie_forcee);
    EXPECT_EQ(fs::is_symlink(destination / "vacances.jpg"), !copie_forcee);
    if (copie_forcee) {
      EXPECT_EQ(test::contenu_dossier(destination), attendu);
    }
  }
}

// Failures during the copy: the destination goes, the game and the setting stay.
// A volume mounted inside the game folder and a named pipe beside the game
// files: the copy carries neither and never opens the pipe, and the old
// folder's deletion stops at the volume without emptying it.
TEST(DeplacerJeu, UnVolumeMonteEtUnTubeDansLeJeuRestentOuIlsSont) {
  Deplacement d;
  // Captured before the pipe and the mount exist: neither belongs in the copy, and reading a pipe
  // that has no writer would block the test itself.
  const auto attendu = d.attendu_apres_copie();
  const fs::path volume = d.racine / "volume";
  test::ecrire_fichier(volume / "precieux", "ne pas toucher");
  fs::create_directories(d.jeu / "Data" / "monte");
  const fs::path tube = d.jeu / "Data" / "tube";
  ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
  const auto montage = test::MontageLie::creer(d.racine, volume, d.jeu / "Data" / "monte");
  if (!montage) GTEST_SKIP() << montage.error();
  const fs::path destination = d.racine / "Ailleurs" / "Cloudmere";
  fs::create_directories(destination.parent_path());

  Resultat<std::string> reponse;
  // Opening a named pipe for reading waits for a writer, so a mistake here would hang rather than
  // fail. The helper turns that wait into a failed expectation.
  EXPECT_TRUE(test::fini_sans_blocage([&] { reponse = d.deplacer(d.racine / "Ailleurs", true); }, {tube}))
      << "the move opened the pipe";
  ASSERT_TRUE(reponse) << reponse.error();
  EXPECT_EQ(*reponse, "The game is now in " + destination.string() +
                          ". The old folder couldn't be fully deleted: you can delete \u201c" +
                          d.jeu.string() + "\u201d yourself.");
  EXPECT_EQ(test::contenu_dossier(destination), attendu);
  // `symlink_status` looks at the entry itself without opening it, so the check is harmless even
  // if a pipe had been copied.
  EXPECT_FALSE(fs::exists(fs::symlink_status(destination / "Data" / "tube")));
  EXPECT_EQ(test::lire_fichier(d.jeu / "Data" / "monte" / "precieux"), "ne pas toucher");
  // The marker outlives the partial deletion, so what remains of the old folder can still be told
  // apart from any ordinary folder.
  EXPECT_TRUE(fs::is_regular_file(d.jeu / NOM_MARQUEUR));
}

// An unfinished copy that can't be cleared keeps its copy marker: it stays an
// unfinished copy that a later move clears, never "other files" that block
// the destination for good.
TEST(DeplacerJeu, AncienneCopieQuiResisteResteUneCopieEnCours) {
  Deplacement d;
  const fs::path destination = d.racine / "Ailleurs" / "Cloudmere";
  test::ecrire_fichier(destination / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  test::ecrire_fichier(destination / "Data" / "a", "a");
  test::ecrire_fichier(destination / "Data" / "b", "b");
  test::ecrire_fichier(destination / "c", "c");
  {
    // Locks only `Data`, so its files can't be removed while the rest of the old copy can. The
    // lock ends with this block, and the same move is then expected to clear the folder and
    // succeed.
    test::Immuable verrou(destination / "Data");
    if (!verrou.actif()) GTEST_SKIP() << "neither chattr +i nor permissions can make a deletion fail here";
    const auto reponse = d.deplacer(d.racine / "Ailleurs", true);
    ASSERT_FALSE(reponse);
    EXPECT_TRUE(reponse.error().starts_with("An old copy can't be deleted (")) << reponse.error();
    EXPECT_EQ(classer_dossier(destination), GenreDossier::CopieEnCours);
  }
  const auto attendu = d.attendu_apres_copie();
  const auto reponse = d.deplacer(d.racine / "Ailleurs", true);
  ASSERT_TRUE(reponse) << reponse.error();
  EXPECT_EQ(test::contenu_dossier(destination), attendu);
}

TEST(DeplacerJeu, EchecPendantLaCopieLaisseLeJeuEnPlace) {
  struct Cas {
    std::string nom;
    // The hook acts when this step reports 0. At "verification-copie" the files are written but
    // not yet compared; at "copie" they are listed but not yet read, so a vanished file is an
    // error and not a silent omission.
    std::string etape;  // the forced report at which the disk is changed
    std::function<void(const fs::path& jeu, const fs::path& destination)> action;
    std::string message;
  };
  const Cas cas[] = {
      {"copie abimee", "verification-copie",
       [](const fs::path&, const fs::path& destination) {
         // Replaces 70,000 bytes with 11 in the copy, leaving the source intact: only the
         // verification can notice.
         test::ecrire_fichier(destination / "Data" / "Maps" / "carte", "autre chose");
       },
       "The copy of \u201cData/Maps/carte\u201d is damaged. The game stayed where it was."},
      {"source disparue", "copie",
       [](const fs::path& jeu, const fs::path&) { fs::remove(jeu / "Data" / "Maps" / "carte"); },
       "\u201ccarte\u201d can't be read: file or folder not found. The game stayed where it was."},
  };
  for (const Cas& c : cas) {
    Deplacement d;
    const fs::path destination = d.racine / "Ailleurs" / "Cloudmere";
    fs::create_directories(destination.parent_path());
    const std::string reglage = d.reglage();
    d.a_chaque_rapport = [&](const Progression& p) {
      if (p.etape == c.etape && p.fait == 0) c.action(d.jeu, destination);
    };
    auto avant = test::contenu_dossier(d.jeu);
    const auto reponse = d.deplacer(d.racine / "Ailleurs", true);
    ASSERT_FALSE(reponse) << c.nom;
    EXPECT_EQ(reponse.error(), c.message) << c.nom;
    EXPECT_FALSE(fs::exists(destination)) << c.nom;
    // In this case the hook itself removed the file from the source, so its absence is expected.
    // Everything else must be untouched.
    if (c.etape == "copie") avant.erase("Data/Maps/carte");
    EXPECT_EQ(test::contenu_dossier(d.jeu), avant) << c.nom;
    EXPECT_EQ(d.reglage(), reglage) << c.nom;
  }
}

TEST(DeplacerJeu, DisquePleinPendantLaCopie) {
  Deplacement d;
  test::SecondVolume volume(112);
  if (!volume.taille_limitee()) GTEST_SKIP() << "no small tmpfs can be mounted here";
  const std::string reglage = d.reglage();
  const auto avant = test::contenu_dossier(d.jeu);
  // Another program takes the space left once the copy has started.
  d.a_chaque_rapport = [&](const Progression& p) {
    // Waits for the first copy report because the free space has been checked by then. Filling the
    // drive sooner would test the refusal for lack of space instead of a failure midway.
    if (p.etape != "copie" || p.fait != 0) return;
    std::ofstream bouche_trou(volume.chemin() / "bouche-trou", std::ios::binary);
    const std::string bloc(TAMPON_COPIE, 'z');
    // Each block is flushed so that a full drive shows in the stream's state, which ends the loop.
    // The file stays after the stream closes, and so does the lack of space.
    while (bouche_trou.write(bloc.data(), static_cast<std::streamsize>(bloc.size())) && bouche_trou.flush()) {
    }
  };

  const auto reponse = d.deplacer(volume.chemin());
  ASSERT_FALSE(reponse);
  EXPECT_EQ(reponse.error(), "Copy failed (the drive is full). The game stayed where it was.");
  EXPECT_FALSE(fs::exists(volume.chemin() / "Cloudmere"));
  EXPECT_EQ(test::contenu_dossier(d.jeu), avant);
  EXPECT_EQ(d.reglage(), reglage);
}

TEST(DeplacerJeu, PlaceInsuffisantePourLesFichiersListes) {
  test::SecondVolume volume(32);
  if (!volume.taille_limitee()) GTEST_SKIP() << "no small tmpfs can be mounted here";
  test::DossierTemporaire donnees;
  const fs::path jeu = volume.chemin() / "Cloudmere";
  test::creer_jeu(jeu, {{"a", "a"}});
  ASSERT_TRUE(enregistrer_reglage(donnees.chemin(), jeu));
  fs::create_directories(volume.chemin() / "Ailleurs");
  SuiviProgression suivi([](Progression) {});

  // Source and destination share a volume, where a rename would need no room. The copy is forced
  // so that the space check applies, and it refuses even a game whose only added file is one byte
  // long.
  const auto reponse =
      deplacer_jeu(charger_dossiers(donnees.chemin()), volume.chemin() / "Ailleurs", true, suivi);
  ASSERT_FALSE(reponse);
  EXPECT_TRUE(reponse.error().starts_with("Not enough space on this drive: ")) << reponse.error();
  EXPECT_FALSE(fs::exists(volume.chemin() / "Ailleurs" / "Cloudmere"));
  EXPECT_TRUE(fs::exists(jeu / "a"));
}

// The copy marker goes before the setting names the copy: when its removal
// fails (a file mounted over it answers EBUSY), the setting still names the
// old folder, whole.
TEST(DeplacerJeu, MarqueurDeCopieQuiResisteLaisseLeReglage) {
  Deplacement d;
  const fs::path destination = d.racine / "Ailleurs" / "Cloudmere";
  fs::create_directories(d.racine / "Ailleurs");
  test::ecrire_fichier(d.racine / "bouchon", "bouchon");
  std::optional<test::MontageLie> montage;
  // Carries the failure out of the hook, since a skip inside the lambda would return from the
  // lambda alone. Being non-empty, it also stops the hook from trying the mount again at the next
  // report.
  std::string raison;
  d.a_chaque_rapport = [&](const Progression& p) {
    // Acts once, at the first "copie" report, when the copy marker is expected to be there to
    // mount over. The file below it then can't be unlinked until `montage` is destroyed, which
    // happens before the fixture goes.
    if (p.etape != "copie" || montage || !raison.empty()) return;
    auto monte = test::MontageLie::creer(d.racine, d.racine / "bouchon", destination / NOM_COPIE_EN_COURS);
    if (monte)
      montage.emplace(std::move(*monte));
    else
      raison = monte.error();
  };
  const std::string reglage = d.reglage();
  const auto avant = test::contenu_dossier(d.jeu);
  const auto r = d.deplacer(d.racine / "Ailleurs", true);
  if (!raison.empty()) GTEST_SKIP() << raison << ": can't make the copy marker's removal fail";
  ASSERT_TRUE(montage.has_value());
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("Copy failed (")) << r.error();
  EXPECT_EQ(d.reglage(), reglage);
  EXPECT_EQ(charger_dossiers(d.donnees).dossier_jeu, d.jeu);
  EXPECT_EQ(test::contenu_dossier(d.jeu), avant);
}

TEST(DeplacerJeu, AncienDossierQuiResisteResteSignaleDansLeSucces) {
  Deplacement d;
  // The locked program can still be read, so the copy and its verification pass and only the
  // deletion of the old folder fails. By then the new place is saved, so the move counts as a
  // success with a remark.
  test::Immuable verrou(d.jeu / "Bin" / "jeu");
  if (!verrou.actif()) GTEST_SKIP() << "neither chattr +i nor permissions can make a deletion fail here";
  const fs::path destination = d.racine / "Ailleurs" / "Cloudmere";
  fs::create_directories(destination.parent_path());

  const auto reponse = d.deplacer(d.racine / "Ailleurs", true);
  ASSERT_TRUE(reponse) << reponse.error();
  EXPECT_EQ(*reponse, "The game is now in " + destination.string() +
                          ". The old folder couldn't be fully deleted: you can delete \u201c" +
                          d.jeu.string() + "\u201d yourself.");
  EXPECT_EQ(d.contexte().dossier_jeu, destination);
  EXPECT_TRUE(fs::is_regular_file(d.jeu / NOM_MARQUEUR));
  EXPECT_EQ(d.rapports.back().etape, "fini");
}

TEST(DeplacerJeu, RenommageRefuseRienNeChange) {
  Deplacement d;
  // Locks the game folder itself, which makes the rename fail with a permission error. Unlike a
  // refusal between two volumes, this one doesn't fall back to a copy: the message is that of a
  // failed move.
  test::Immuable verrou(d.jeu);
  if (!verrou.actif()) GTEST_SKIP() << "neither chattr +i nor permissions can make a rename fail here";
  fs::create_directories(d.racine / "Ailleurs");
  const std::string reglage = d.reglage();

  const auto reponse = d.deplacer(d.racine / "Ailleurs");
  ASSERT_FALSE(reponse);
  EXPECT_EQ(reponse.error(),
            "The game couldn't be moved (access denied). If the game or one of its folders is open, close it "
            "and try "
            "again.");
  EXPECT_TRUE(fs::is_regular_file(d.jeu / NOM_MARQUEUR));
  EXPECT_EQ(d.reglage(), reglage);
}

TEST(DeplacerJeu, ReglageImpossibleRemetLeJeuEnPlace) {
  Deplacement d;
  const std::string reglage = d.reglage();
  const auto avant = test::contenu_dossier(d.jeu);
  fs::create_directories(d.racine / "Ailleurs");
  // Blocks writes in the settings folder, so the save fails after the game has reached its new
  // place. The snapshots above are taken first.
  test::Immuable verrou(d.donnees);
  if (!verrou.actif()) GTEST_SKIP() << "neither chattr +i nor permissions can make a save fail here";

  // Each mode has its own way back: without a forced copy the folder must be renamed to its old
  // place, with one the copy must be deleted. Both leave the source whole and no destination,
  // which also lets the second pass start from the same state.
  for (bool copie_forcee : {false, true}) {
    const auto reponse = d.deplacer(d.racine / "Ailleurs", copie_forcee);
    ASSERT_FALSE(reponse);
    EXPECT_TRUE(reponse.error().starts_with("the setting can't be saved (")) << reponse.error();
    EXPECT_EQ(reponse.error().ends_with("The game stayed where it was."), copie_forcee) << reponse.error();
    EXPECT_EQ(test::contenu_dossier(d.jeu), avant);
    EXPECT_FALSE(fs::exists(d.racine / "Ailleurs" / "Cloudmere"));
  }
  verrou.lever();
  EXPECT_EQ(d.reglage(), reglage);
}

TEST(DeplacerJeu, JeuEnMarcheRienNeBouge) {
  Deplacement d;
  test::ProgrammeDansDossier programme(d.jeu);
  ASSERT_TRUE(programme.actif());
  fs::create_directories(d.racine / "Ailleurs");
  const auto reponse = d.deplacer(d.racine / "Ailleurs");
  ASSERT_FALSE(reponse);
  EXPECT_EQ(reponse.error(), "Close the game before moving it.");
  // Linux can rename a folder whose program is running, so the refusal has to come from a check
  // made before the first step. The empty list confirms that nothing had started.
  EXPECT_TRUE(d.rapports.empty());
  EXPECT_TRUE(fs::is_regular_file(d.jeu / NOM_MARQUEUR));
}

}  // namespace
}  // namespace lanceur
