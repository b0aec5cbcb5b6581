// Install, update check, repair and the state records, run through the real
// `lanceur` against the test game server, compared line by line as a script
// reads them.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "essai/jeu_essai.h"
#include "main/services/version.h"

namespace lanceur {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Lignes = std::vector<std::string>;
namespace fs = std::filesystem;

const std::regex OK_VERSION_1{R"(OK 1\.0 \(\d+\.\d s\))"};

// Counts the launcher's own records in the folder as well as the game's files, so after an install
// it is more than the size of the game. The iterator throws if the folder is missing, so call it
// only after an install.
std::uint64_t taille_sur_disque(const fs::path& dossier) {
  std::uint64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(dossier))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

TEST(EssaiInstallation, InstallsOnAnEmptyFolderThenFindsNothingToDo) {
  JeuPublie jeu;
  const ResultatProcessus premiere = jeu.lancer({"installer"});
  EXPECT_EQ(premiere.code, 0);
  // The download total counts each distinct piece once, even if several files use it. The `false`
  // marks an install; the repair test passes `true`.
  EXPECT_TRUE(suite_installation(premiere.sortie, jeu.adresse(), false, jeu.z_distincts(), jeu.taille_jeu()));
  EXPECT_TRUE(jeu.jeu_complet());
  for (const std::string& h : jeu.hachages())
    EXPECT_EQ(jeu.serveur().requetes(JeuPublie::chemin_serveur(h)), 1u) << "each piece is fetched once";

  // Without this reset, the requests of the first install would be added to those of the second.
  jeu.serveur().remettre_compteurs();
  const ResultatProcessus seconde = jeu.lancer({"installer"});
  EXPECT_EQ(seconde.code, 0);
  // Six fixed lines and the result. This must hold before the last line is split off below.
  ASSERT_EQ(seconde.sortie.size(), 7u);
  // With nothing to fetch or rebuild, each phase is still announced, with 0 / 0, so a script sees
  // the same stages as in a real install.
  EXPECT_EQ(Lignes(seconde.sortie.begin(), seconde.sortie.end() - 1),
            (Lignes{"SERVEUR " + jeu.adresse(), progression("preparation", 0, 0),
                    progression("telechargement", 0, 0), progression("telechargement", 0, 0),
                    progression("finition", 0, 0), progression("fini", 0, 0)}));
  EXPECT_TRUE(std::regex_match(seconde.sortie.back(), OK_VERSION_1)) << seconde.sortie.back();
  EXPECT_EQ(jeu.serveur().requetes_totales(), 2u) << "the version record and the manifest only";
  EXPECT_TRUE(jeu.jeu_complet());
}

TEST(EssaiInstallation, RepairRebuildsTheOneDamagedFile) {
  JeuPublie jeu;
  ASSERT_EQ(jeu.lancer({"installer"}).code, 0);
  const fs::path monde = jeu.dossier_jeu() / "donnees" / "monde.bin";
  std::string octets = lire_fichier(monde);
  // Inverting the bits gives a different byte whatever the old value was. The file keeps its size,
  // so only a check of its contents can find the damage.
  octets[1000] = static_cast<char>(~octets[1000]);
  ecrire_fichier(monde, octets);

  jeu.serveur().remettre_compteurs();
  const ResultatProcessus r = jeu.lancer({"reparer"});
  EXPECT_EQ(r.code, 0);
  // Its pieces are indexed in the damaged file itself: none is planned for
  // download, the one that fails its check is fetched during the rebuild.
  EXPECT_TRUE(suite_installation(r.sortie, jeu.adresse(), true, 0, octets.size()));
  EXPECT_TRUE(jeu.jeu_complet());
  EXPECT_EQ(jeu.serveur().requetes_totales(), 3u) << "version record, manifest and the one damaged piece";
}

TEST(EssaiInstallation, StateBeforeAndAfterInstallWithTheServerUpAndStopped) {
  JeuPublie jeu;
  const std::string dossier = jeu.dossier_jeu().string();
  // `z` is what has to be downloaded, `t` what the game takes once rebuilt.
  const std::uint64_t z = jeu.z_distincts(), t = jeu.taille_jeu();

  const ResultatProcessus avant = jeu.lancer({"etat"});
  EXPECT_EQ(avant.code, 0);
  EXPECT_EQ(avant.sortie.front(), "SERVEUR " + jeu.adresse());
  // The space needed is the download, the game and a margin of 100,000,000 bytes: with z = 1000
  // and t = 5000 it would be 100,006,000.
  EXPECT_EQ(sans_libre(resultat_json(avant)),
            fmt::format(R"({{"installe":false,"marque":false,"version_locale":null,"version_serveur":"1.0",)"
                        R"("a_telecharger":{},"taille_jeu":{},"besoin":{},"libre":L,"taille_installee":0,)"
                        R"("hors_ligne":false,"dossier":"{}","dossier_defaut":true,"jeu_lance":false,)"
                        R"("lanceur":"{}"}})",
                        z, t, z + t + 100'000'000, dossier, VERSION_LANCEUR));
  EXPECT_FALSE(fs::exists(jeu.dossier_jeu())) << "the state query writes nothing";

  ASSERT_EQ(jeu.lancer({"installer"}).code, 0);
  // Measured once, after the install: the two state queries that follow must both report this same
  // size.
  const std::uint64_t sur_disque = taille_sur_disque(jeu.dossier_jeu());
  // Only what differs between the online and offline answers is a parameter. The server's version
  // is passed with its quotes, so that a bare null can be passed too.
  auto installe = [&](std::string_view version_serveur, std::uint64_t taille_jeu, bool hors_ligne) {
    return fmt::format(R"({{"installe":true,"marque":true,"version_locale":"1.0","version_serveur":{},)"
                       R"("a_telecharger":0,"taille_jeu":{},"besoin":0,"libre":L,"taille_installee":{},)"
                       R"("hors_ligne":{},"dossier":"{}","dossier_defaut":true,"jeu_lance":false,)"
                       R"("lanceur":"{}"}})",
                       version_serveur, taille_jeu, sur_disque, hors_ligne, dossier, VERSION_LANCEUR);
  };
  const ResultatProcessus apres = jeu.lancer({"etat"});
  EXPECT_EQ(apres.code, 0);
  EXPECT_EQ(sans_libre(resultat_json(apres)), installe("\"1.0\"", t, false));
  EXPECT_EQ(resultat_json(jeu.lancer({"apercu"})), R"({"version_serveur":"1.0","jeu_lance":false})");

  jeu.serveur().arreter();
  const ResultatProcessus hors_ligne = jeu.lancer({"etat"});
  EXPECT_EQ(hors_ligne.code, 0);
  // Offline, what comes from the server turns to null or 0, while what is known from the disk
  // stays: the installed version, its mark and its size.
  EXPECT_EQ(sans_libre(resultat_json(hors_ligne)), installe("null", 0, true));
  const ResultatProcessus apercu = jeu.lancer({"apercu"});
  EXPECT_EQ(apercu.code, 0);
  ASSERT_EQ(apercu.sortie.size(), 2u);
  // Written out as a full pattern, so the form of the elapsed time is checked here as well.
  EXPECT_TRUE(std::regex_match(
      apercu.sortie[1], std::regex(R"(OK \{"version_serveur":null,"jeu_lance":false\} \(\d+\.\d s\))")))
      << apercu.sortie[1];
}

TEST(EssaiInstallation, AProgramRunningFromTheGameFolderIsSeen) {
  JeuPublie jeu;
  ASSERT_EQ(jeu.lancer({"installer"}).code, 0);
  // No game is ever recorded as launched in this mode: only the scan of the
  // running processes can see it.
  const fs::path programme = jeu.dossier_jeu() / "outils" / "attente";
  fs::create_directories(programme.parent_path());
  // A copy of a system program gives a running process whose executable lies inside the game
  // folder.
  fs::copy_file("/bin/sleep", programme);
  // 30 seconds is meant to outlast the three runs below; if it ended sooner, they would see no
  // game running.
  ProcessusTest en_marche(programme, {"30"});

  EXPECT_NE(resultat_json(jeu.lancer({"etat"})).find(R"("jeu_lance":true)"), std::string::npos);
  EXPECT_EQ(resultat_json(jeu.lancer({"apercu"})), R"({"version_serveur":"1.0","jeu_lance":true})");
  // The queries still answer while the game runs; only the install, which would replace files,
  // refuses.
  const ResultatProcessus installer = jeu.lancer({"installer"});
  EXPECT_EQ(installer.code, 1);
  EXPECT_EQ(installer.sortie.back(), "ERREUR Close the game to update it.");
}

// Neither the disk nor the server has anything to tell, yet the query still succeeds: each version
// is null, each size 0, and "hors_ligne" tells why.
TEST(EssaiInstallation, StateOfAnEmptyFolderWithTheServerStopped) {
  JeuPublie jeu;
  jeu.serveur().arreter();
  const ResultatProcessus r = jeu.lancer({"etat"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(sans_libre(resultat_json(r)),
            fmt::format(R"({{"installe":false,"marque":false,"version_locale":null,"version_serveur":null,)"
                        R"("a_telecharger":0,"taille_jeu":0,"besoin":0,"libre":L,"taille_installee":0,)"
                        R"("hors_ligne":true,"dossier":"{}","dossier_defaut":true,"jeu_lance":false,)"
                        R"("lanceur":"{}"}})",
                        jeu.dossier_jeu().string(), VERSION_LANCEUR));
}

TEST(EssaiInstallation, AnInstallFailsCleanlyWithTheServerStopped) {
  JeuPublie jeu;
  jeu.serveur().arreter();
  const ResultatProcessus r = jeu.lancer({"installer"});
  EXPECT_EQ(r.code, 1);
  // The address, the start of the preparation, then the error: the failure comes before any
  // download is announced.
  ASSERT_EQ(r.sortie.size(), 3u);
  EXPECT_EQ(r.sortie[1], progression("preparation", 0, 0));
  // Only the start is compared, because the end of the message depends on the system's network
  // error.
  EXPECT_TRUE(r.sortie[2].starts_with("ERREUR the server isn't answering (error sending request"))
      << r.sortie[2];
  // A failed first install must not leave an empty game folder behind.
  EXPECT_FALSE(fs::exists(jeu.dossier_jeu()));
}

TEST(EssaiInstallation, AnUnusableServerBaseFailsEveryFetchWithoutACrash) {
  JeuPublie jeu;
  // Text that is no URL, a scheme other than HTTP, and an IPv6 address whose bracket is never
  // closed.
  for (const char* base : {"pas une adresse", "ftp://127.0.0.1:1/", "http://[::1/"}) {
    OptionsProcessus options;
    options.environnement["LANCEUR_SERVEUR"] = base;
    const ResultatProcessus etat = jeu.lancer({"etat"}, options);
    EXPECT_EQ(etat.code, 0) << base;
    EXPECT_NE(resultat_json(etat).find(R"("hors_ligne":true)"), std::string::npos) << base;
    const ResultatProcessus apercu = jeu.lancer({"apercu"}, options);
    EXPECT_EQ(resultat_json(apercu), R"({"version_serveur":null,"jeu_lance":false})") << base;
    const ResultatProcessus installer = jeu.lancer({"installer"}, options);
    EXPECT_EQ(installer.code, 1) << base;
    ASSERT_FALSE(installer.sortie.empty());
    // "builder error" means that the request could not even be built, unlike the "error sending
    // request" of a stopped server.
    EXPECT_TRUE(installer.sortie.back().starts_with("ERREUR the server isn't answering (builder error"))
        << installer.sortie.back();
    EXPECT_EQ(installer.signal, std::nullopt);
  }
  // The real test server is up all along, so a request here would mean that the program had fallen
  // back on another address.
  EXPECT_EQ(jeu.serveur().requetes_totales(), 0u);
}

TEST(EssaiInstallation, ARelativeOrOddDataFolderIsMadeAbsoluteFirst) {
  JeuPublie jeu;
  const fs::path parent = jeu.donnees().parent_path();
  // Three spellings of one folder, relative to the current folder set below. "x" doesn't exist, so
  // "x/.." has to be resolved on the text of the path and not on the disk.
  for (const std::string argument : {"donnees", "./donnees/x/../", "donnees//"}) {
    OptionsProcessus options;
    options.dossier_courant = parent;
    // This run calls essai() directly to choose how the data folder is written, so the address has
    // to be given here.
    options.environnement["LANCEUR_SERVEUR"] = jeu.adresse();
    const ResultatProcessus r = essai({argument, "etat"}, options);
    EXPECT_EQ(r.code, 0) << argument;
    EXPECT_NE(resultat_json(r).find(fmt::format(R"("dossier":"{}")", (parent / "donnees" / "jeu").string())),
              std::string::npos)
        << argument << ": " << resultat_json(r);
  }
}

// Links and pipes planted at the names the launcher writes, in the data
// folder and the game folder: none is written through (a link's target stays
// as it was, or absent) and none is waited on; the command answers within
// its bound, OK where the name is one the launcher replaces.
TEST(EssaiInstallation, LinksAndPipesAtTheLaunchersNamesAreNeverWrittenThrough) {
  // A link to an existing file shows whether its contents get overwritten, a link to nothing
  // whether its target gets created. A pipe shows whether the program waits, since opening one
  // blocks until the other end is opened too.
  enum class Genre { LienFichier, LienPendant, Tube };
  struct Cas {
    std::string entree;  // under the data folder; "<f>" is the first game file
    Genre genre;
    std::string commande;
    bool reussit;  // false: OK or a clear error
  };
  // One name can have different outcomes: a dangling link at the text file doesn't hinder the
  // state query, but an install may refuse it.
  const Cas cas[] = {
      {"config.json.nouveau", Genre::LienFichier, "dossier", true},
      {"config.json.nouveau", Genre::LienPendant, "dossier", true},
      {"config.json.nouveau", Genre::Tube, "dossier", true},
      {"jeu/lanceur-nuvolane.txt", Genre::LienPendant, "etat", true},
      {"jeu/lanceur-nuvolane.txt", Genre::LienPendant, "installer", false},
      {"jeu/lanceur-nuvolane.txt", Genre::Tube, "installer", false},
      {"jeu/lanceur-nuvolane.txt", Genre::Tube, "dossier", true},
      {"jeu/lanceur-version.json.nouveau", Genre::LienFichier, "installer", true},
      {"jeu/lanceur-version.json.nouveau", Genre::Tube, "installer", true},
      {"jeu/<f>.nouveau", Genre::LienFichier, "installer", false},
      {"jeu/<f>.nouveau", Genre::Tube, "installer", false},
  };
  for (const Cas& c : cas) {
    JeuPublie jeu;
    std::string relatif = c.entree;
    // 3 is the length of "<f>". The name of the first game file is only known once the game is
    // published.
    if (const auto i = relatif.find("<f>"); i != std::string::npos)
      relatif.replace(i, 3, jeu.manifeste().fichiers.front().chemin);
    const std::string trace = relatif + " (" + std::to_string(static_cast<int>(c.genre)) + ") " + c.commande;
    SCOPED_TRACE(trace);
    const fs::path entree = jeu.donnees() / relatif;
    // Outside the data folder, so the launcher has no reason of its own to touch it.
    const fs::path cible = jeu.donnees().parent_path() / "cible";
    // For the names under "jeu/", this also creates the game folder before the launcher has run.
    fs::create_directories(entree.parent_path());
    switch (c.genre) {
      case Genre::LienFichier:
        ecrire_fichier(cible, "cible");
        fs::create_symlink(cible, entree);
        break;
      case Genre::LienPendant: fs::create_symlink(cible, entree); break;
      case Genre::Tube: ASSERT_EQ(::mkfifo(entree.c_str(), 0600), 0); break;
    }
    const fs::path parent = jeu.donnees().parent_path() / "Parent";
    fs::create_directories(parent);
    std::vector<std::string> arguments{c.commande};
    if (c.commande == "dossier") arguments.push_back(parent.string());
    OptionsProcessus options;
    // Turns a blocked open into a failed check instead of a test that never ends.
    options.delai = std::chrono::seconds(20);
    const ResultatProcessus r = jeu.lancer(arguments, options);

    EXPECT_FALSE(r.delai_depasse) << "blocked";
    EXPECT_EQ(r.signal, std::nullopt);
    ASSERT_FALSE(r.sortie.empty());
    // Where success isn't required, both outcomes are accepted, but a failure has to be told by an
    // error line.
    if (c.reussit) {
      EXPECT_EQ(r.code, 0) << r.sortie.back();
    } else if (r.code != 0) {
      EXPECT_TRUE(r.sortie.back().starts_with("ERREUR ")) << r.sortie.back();
    }
    if (c.genre == Genre::LienFichier) {
      EXPECT_EQ(lire_fichier(cible), "cible");
    } else if (c.genre == Genre::LienPendant) {
      // symlink_status doesn't follow links, so even a link created at the target's place would be
      // noticed.
      EXPECT_FALSE(fs::exists(fs::symlink_status(cible)));
    }
    if (c.commande == "dossier" && r.code == 0) {
      EXPECT_NE(lire_fichier(jeu.donnees() / "config.json").find(parent.string()), std::string::npos);
      // Following links here would take a link to a regular file for the file itself. The setting
      // has to be a real file, not the planted link renamed into place.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(jeu.donnees() / "config.json")));
    }
    // An install that reports success despite the obstacle is held to the same standard as any
    // other: a complete game and a real version record.
    if (c.commande == "installer" && r.code == 0) {
      EXPECT_TRUE(jeu.jeu_complet());
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(jeu.dossier_jeu() / "lanceur-version.json")));
    }
  }
}

TEST(EssaiInstallation, AClosedStandardOutputDoesNotStopOrSpoilTheInstall) {
  // In the first case the program starts without descriptor 1, so the next file it opens could get
  // that number. In the second, writing to a pipe without a reader raises SIGPIPE, which by
  // default ends the process.
  for (SortieEnfant sortie : {SortieEnfant::fermee, SortieEnfant::tube_ferme}) {
    JeuPublie jeu;
    OptionsProcessus options;
    options.sortie = sortie;
    const ResultatProcessus r = jeu.lancer({"installer"}, options);
    // There is no output to compare, so the exit code, the signal and the files carry the whole
    // check.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.signal, std::nullopt);
    // No progress line may land in a game file that took descriptor 1.
    EXPECT_TRUE(jeu.jeu_complet());
  }
}

}  // namespace
}  // namespace lanceur
