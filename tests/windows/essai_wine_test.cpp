// The Windows build's test command line, run under Wine against the Linux
// test game server on loopback: the same lines as the Linux end-to-end tests
// (tests/essai) except for paths, which are Windows paths on Wine's drives
// (Z: is the Linux root; another drive letter is mapped to a second file
// system), free space and system texts.
//
// Runs when LANCEUR_ESSAI_WINDOWS names lanceur.exe and
// LANCEUR_ESSAI_WINEPREFIX the Wine prefix (outils/tester.sh sets
// both); skipped otherwise.
//
// Left to the Linux suite because Wine can't show them: links and junctions
// (CreateSymbolicLinkW returns TRUE and makes nothing, junctions fail with
// error 50, a Unix link shows a reparse attribute with tag 0), a folder
// holding an open file (Wine renames it), the read-only retry of a deletion
// (FileDispositionInfoEx fails with 87 there), a running game seen by the
// process scan (Toolhelp lists Wine's processes only) and certificate checks
// (schannel under Wine accepts a self-signed certificate).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <regex>

#include "dossiers/contexte.h"
#include "dossiers/jeu_de_test.h"
#include "dossiers/parcours.h"
#include "essai/jeu_essai.h"
#include "main/services/taille.h"
#include "publication/fichiers_serveur.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace test;
using Lignes = std::vector<std::string>;

const fs::path ENVELOPPE_WINE{LANCEUR_ENVELOPPE_WINE};

std::optional<std::string> variable(const char* nom) {
  const char* valeur = std::getenv(nom);
  if (valeur == nullptr || *valeur == '\0') return std::nullopt;
  return std::string(valeur);
}

// A Linux path as the Windows program sees it: on drive `lecteur` when it
// lies under `racine` (that drive's folder), else on Z:.
std::string windows(const fs::path& chemin, const fs::path& racine = "/", std::string_view lecteur = "Z:") {
  std::string texte = std::string(lecteur) + "\\";
  texte += chemin.lexically_relative(racine).lexically_normal().string();
  if (texte.ends_with("\\.")) texte.resize(texte.size() - 1);
  for (char& c : texte)
    if (c == '/') c = '\\';
  if (texte.size() > 3 && texte.back() == '\\') texte.pop_back();
  return texte;
}

// A text inside a JSON string.
std::string json(std::string_view texte) {
  std::string sortie;
  for (const char c : texte) {
    if (c == '\\') sortie += '\\';
    sortie += c;
  }
  return sortie;
}

// "OK <texte> (<s> s)" without its time, or the line unchanged.
std::string sans_duree(const std::string& ligne) {
  static const std::regex duree(R"( \(\d+\.\d s\)$)");
  return ligne.starts_with("OK ") ? std::regex_replace(ligne, duree, "") : ligne;
}

std::vector<std::string> etapes(const ResultatProcessus& r) {
  std::vector<std::string> vues;
  for (const std::string& ligne : r.sortie) {
    if (!ligne.starts_with("PROGRESSION ")) continue;
    const std::string etape = ligne.substr(12, ligne.find(' ', 12) - 12);
    if (vues.empty() || vues.back() != etape) vues.push_back(etape);
  }
  return vues;
}

class EssaiWine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!programme_ || !prefixe_)
      GTEST_SKIP() << "LANCEUR_ESSAI_WINDOWS and LANCEUR_ESSAI_WINEPREFIX are not set";
  }

  // `lanceur.exe --essai arguments...` under Wine, with `serveur` as
  // LANCEUR_SERVEUR (removed when empty).
  ResultatProcessus essai_windows(std::vector<std::string> arguments, const std::string& serveur = {}) {
    OptionsProcessus options;
    options.environnement["LANCEUR_SERVEUR"] =
        serveur.empty() ? std::nullopt : std::optional<std::string>(serveur);
    // Wine's first start in a fresh prefix takes a few seconds.
    options.delai = std::chrono::seconds(120);
    arguments.insert(arguments.begin(), {*prefixe_, *programme_, "--essai"});
    // Wine can fail to start a program while its server is ending; that start
    // prints nothing, which the launcher never does, so it is tried once more.
    ResultatProcessus r = lancer_processus(ENVELOPPE_WINE, arguments, options);
    if (r.code != 0 && r.sortie.empty()) r = lancer_processus(ENVELOPPE_WINE, arguments, options);
    return r;
  }

 private:
  const std::optional<std::string> programme_ = variable("LANCEUR_ESSAI_WINDOWS");
  const std::optional<std::string> prefixe_ = variable("LANCEUR_ESSAI_WINEPREFIX");

 protected:
  // A drive letter of the prefix that points at `dossier`, removed with the
  // object.
  class Lecteur {
   public:
    Lecteur(const fs::path& prefixe, std::string lettre, const fs::path& dossier)
        : lien_(prefixe / "dosdevices" / (lettre + ":")), nom_(lettre + ":"), dossier_(dossier) {
      fs::remove(lien_);
      fs::create_directory_symlink(dossier, lien_);
    }
    ~Lecteur() {
      std::error_code ec;
      fs::remove(lien_, ec);
    }
    Lecteur(const Lecteur&) = delete;
    Lecteur& operator=(const Lecteur&) = delete;
    std::string windows(const fs::path& chemin) const { return lanceur::windows(chemin, dossier_, nom_); }

   private:
    fs::path lien_;
    std::string nom_;
    fs::path dossier_;
  };
  fs::path prefixe() const { return *prefixe_; }
};

TEST_F(EssaiWine, InstallUpdateRepairAndState) {
  JeuPublie jeu;
  const std::string donnees = windows(jeu.donnees());
  const std::uint64_t z = jeu.z_distincts(), t = jeu.taille_jeu();

  ResultatProcessus r = essai_windows({donnees, "etat"}, jeu.adresse());
  EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r.erreurs);
  EXPECT_EQ(sans_libre(resultat_json(r)),
            fmt::format(R"({{"installe":false,"marque":false,"version_locale":null,"version_serveur":"1.0",)"
                        R"("a_telecharger":{},"taille_jeu":{},"besoin":{},"libre":L,"taille_installee":0,)"
                        R"("hors_ligne":false,"dossier":"{}","dossier_defaut":true,"jeu_lance":false,)"
                        R"("lanceur":"0.4.0"}})",
                        z, t, z + t + 100'000'000, json(windows(jeu.dossier_jeu()))));
  EXPECT_FALSE(fs::exists(jeu.dossier_jeu())) << "the state query writes nothing";

  // First install, then nothing to do.
  r = essai_windows({donnees, "installer"}, jeu.adresse());
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(suite_installation(r.sortie, jeu.adresse(), false, z, t));
  EXPECT_TRUE(jeu.jeu_complet());
  jeu.serveur().remettre_compteurs();
  r = essai_windows({donnees, "installer"}, jeu.adresse());
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.sortie.size(), 7u) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(Lignes(r.sortie.begin(), r.sortie.end() - 1),
            (Lignes{"SERVEUR " + jeu.adresse(), progression("preparation", 0, 0),
                    progression("telechargement", 0, 0), progression("telechargement", 0, 0),
                    progression("finition", 0, 0), progression("fini", 0, 0)}));
  EXPECT_EQ(jeu.serveur().requetes_totales(), 2u) << "the version record and the manifest only";

  r = essai_windows({donnees, "etat"}, jeu.adresse());
  EXPECT_NE(sans_libre(resultat_json(r)).find(R"("installe":true,"marque":true,"version_locale":"1.0")"),
            std::string::npos)
      << resultat_json(r);
  EXPECT_EQ(resultat_json(essai_windows({donnees, "apercu"}, jeu.adresse())),
            R"({"version_serveur":"1.0","jeu_lance":false})");

  // An update that changes the start of one file: every other piece is
  // taken from the installed files, only the changed ones are fetched.
  const auto ancien = jeu.manifeste();
  std::set<std::string> anciens;
  for (const Fichier& f : ancien.fichiers)
    for (const Morceau& m : f.morceaux) anciens.insert(m.h);
  const fs::path monde = jeu.source() / "donnees" / "monde.bin";
  std::string octets = lire_fichier(monde);
  for (std::size_t i = 0; i < 4096; ++i) octets[i] = static_cast<char>(~octets[i]);
  ecrire_fichier(monde, octets);
  jeu.publier_source("2.0");
  std::set<std::string> nouveaux;
  std::uint64_t z_nouveaux = 0, t_changes = 0;
  for (const Fichier& f : jeu.manifeste().fichiers) {
    bool change = false;
    for (const Morceau& m : f.morceaux)
      if (!anciens.contains(m.h)) {
        change = true;
        if (nouveaux.insert(m.h).second) z_nouveaux += m.z;
      }
    if (change) t_changes += f.taille;
  }
  ASSERT_FALSE(nouveaux.empty());
  ASSERT_LT(nouveaux.size(), jeu.hachages().size()) << "the update must reuse pieces";
  jeu.serveur().remettre_compteurs();
  r = essai_windows({donnees, "installer"}, jeu.adresse());
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(suite_installation(r.sortie, jeu.adresse(), false, z_nouveaux, t_changes, "2.0"));
  EXPECT_TRUE(jeu.jeu_complet());
  for (const std::string& h : jeu.hachages())
    EXPECT_EQ(jeu.serveur().requetes(JeuPublie::chemin_serveur(h)), nouveaux.contains(h) ? 1u : 0u) << h;

  // Repair of one damaged file.
  const fs::path installe = jeu.dossier_jeu() / "donnees" / "monde.bin";
  octets = lire_fichier(installe);
  octets[1000] = static_cast<char>(~octets[1000]);
  ecrire_fichier(installe, octets);
  jeu.serveur().remettre_compteurs();
  r = essai_windows({donnees, "reparer"}, jeu.adresse());
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(suite_installation(r.sortie, jeu.adresse(), true, 0, octets.size(), "2.0"));
  EXPECT_TRUE(jeu.jeu_complet());
  EXPECT_EQ(jeu.serveur().requetes_totales(), 3u) << "version record, manifest and the one damaged piece";

  // The server gone: the state says so and keeps the local facts.
  jeu.serveur().arreter();
  r = essai_windows({donnees, "apercu"}, jeu.adresse());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(resultat_json(r), R"({"version_serveur":null,"jeu_lance":false})");
  r = essai_windows({donnees, "installer"}, jeu.adresse());
  EXPECT_EQ(r.code, 1);
  ASSERT_FALSE(r.sortie.empty());
  EXPECT_TRUE(r.sortie.back().starts_with("ERREUR the server isn't answering (")) << r.sortie.back();
}

// Names outside ASCII, in the arguments, the manifest and the output: the
// program reads its UTF-16 command line and builds every path from UTF-8
// text, never through the ANSI code page ("café" would become "cafÃ©").
TEST_F(EssaiWine, NamesOutsideAsciiKeepTheirLetters) {
  JeuPublie jeu;
  const std::string contenu(3000, 'q');
  ecrire_fichier(jeu.source() / "Données" / "Café ☕ 日本.pak", contenu);
  jeu.publier_source("1.1");
  DossierTemporaire racine;
  const fs::path donnees = racine / "données été";
  const std::string d = windows(donnees);

  ResultatProcessus r = essai_windows({d, "installer"}, jeu.adresse());
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(lire_fichier(donnees / "jeu" / "Données" / "Café ☕ 日本.pak"), contenu);
  r = essai_windows({d, "etat"}, jeu.adresse());
  EXPECT_NE(resultat_json(r).find("\"dossier\":\"" + json(windows(donnees / "jeu")) + "\""),
            std::string::npos)
      << resultat_json(r);

  fs::create_directories(racine / "Jeux à part");
  // A fresh data folder: the installed default game can't be left behind.
  r = essai_windows({windows(racine / "autres données"), "dossier", windows(racine / "Jeux à part")});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK " + windows(racine / "Jeux à part" / "Cloudmere"));
}

// Folder change, move plan, a rename on the same drive and a copy to another
// drive, uninstall and its refusals.
TEST_F(EssaiWine, FoldersMovesAndUninstall) {
  DossierTemporaire racine;
  const fs::path donnees = racine / "donnees";
  const std::string d = windows(donnees);
  fs::create_directories(racine / "Jeux");
  fs::create_directories(racine / "Ailleurs");

  ResultatProcessus r = essai_windows({d, "dossier", windows(racine / "Jeux")});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(r.sortie.size(), 1u);
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK " + windows(racine / "Jeux" / "Cloudmere"));
  r = essai_windows({d, "dossier", windows(racine / "Absent")});
  EXPECT_EQ(r.sortie, Lignes{"ERREUR This folder can't be found."});
  EXPECT_EQ(r.code, 1);

  const fs::path jeu = racine / "Jeux" / "Cloudmere";
  creer_jeu(jeu, {{"Bin/jeu.exe", "programme"}, {"Data/carte", std::string(5000, 'c')}});
  const auto contenu = contenu_dossier(jeu);

  r = essai_windows({d, "examiner", windows(racine / "Ailleurs")});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_TRUE(r.sortie.back().starts_with("OK {\"destination\":\"" +
                                          json(windows(racine / "Ailleurs" / "Cloudmere")) +
                                          "\",\"copie\":false,\"taille\":"))
      << r.sortie.back();

  // Same drive, same volume: a rename.
  r = essai_windows({d, "deplacer", windows(racine / "Ailleurs")});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(etapes(r), (Lignes{"deplacement", "fini"}));
  const fs::path ailleurs = racine / "Ailleurs" / "Cloudmere";
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK The game is now in " + windows(ailleurs) + ".");
  EXPECT_EQ(contenu_dossier(ailleurs), contenu);
  EXPECT_FALSE(fs::exists(jeu));

  // Another drive on another file system: the move copies.
  SecondVolume volume(256);  // room for the move's safety margin
  if (volume.chemin().empty()) GTEST_SKIP() << SecondVolume::RAISON;
  const Lecteur lecteur(prefixe(), "m", volume.chemin());
  r = essai_windows({d, "examiner", lecteur.windows(volume.chemin())});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_TRUE(r.sortie.back().starts_with("OK {\"destination\":\"" +
                                          json(lecteur.windows(volume.chemin() / "Cloudmere")) +
                                          "\",\"copie\":true,\"taille\":"))
      << r.sortie.back();
  r = essai_windows({d, "deplacer", lecteur.windows(volume.chemin())});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(etapes(r), (Lignes{"copie", "verification-copie", "effacement", "fini"}));
  const fs::path copie = volume.chemin() / "Cloudmere";
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK The game is now in " + lecteur.windows(copie) + ".");
  EXPECT_EQ(contenu_dossier(copie), contenu);
  EXPECT_FALSE(fs::exists(ailleurs));

  // Uninstall, then the refusals: a folder gone, a folder without the marker.
  const std::uint64_t taille = taille_dossier(copie);
  r = essai_windows({d, "desinstaller"});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK " + formater_taille(taille) + " libérés");
  EXPECT_FALSE(fs::exists(copie));
  r = essai_windows({d, "desinstaller"});
  EXPECT_EQ(r.sortie, Lignes{"ERREUR The game folder can't be found."});
  EXPECT_EQ(r.code, 1);

  ecrire_fichier(copie / "sauvegarde.txt", "à garder");
  r = essai_windows({d, "desinstaller"});
  EXPECT_EQ(r.code, 1);
  ASSERT_EQ(r.sortie.size(), 1u);
  EXPECT_TRUE(r.sortie[0].starts_with("ERREUR To be safe, the launcher only deletes")) << r.sortie[0];
  EXPECT_EQ(lire_fichier(copie / "sauvegarde.txt"), "à garder");
}

// Windows keys are separated by "\", and a drive letter mapped onto a folder
// inside the game folder is another path to it: the preview and both kinds of
// move refuse each of these, and the game stays whole where it was.
TEST_F(EssaiWine, MovesIntoTheGameFolderAreRefused) {
  DossierTemporaire racine;
  const fs::path donnees = racine / "donnees";
  const std::string d = windows(donnees);
  fs::create_directories(racine / "Jeux");
  ResultatProcessus r = essai_windows({d, "dossier", windows(racine / "Jeux")});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  const fs::path jeu = racine / "Jeux" / "Cloudmere";
  creer_jeu(jeu, {{"Bin/jeu.exe", "programme"}, {"Data/Maps/carte", std::string(5000, 'c')}});
  const auto contenu = contenu_dossier(jeu);
  const std::string reglage = lire_fichier(donnees / "config.json");
  const Lecteur lecteur(prefixe(), "n", jeu / "Data");

  const std::string dedans = "ERREUR This folder is inside the game folder. Choose another place.";
  struct Cas {
    std::string parent;
    std::string erreur;
  };
  const Cas cas[] = {
      {windows(jeu), "ERREUR The game is already in this folder."},
      {windows(jeu / "Data"), dedans},
      {lecteur.windows(jeu / "Data"), dedans},
      {lecteur.windows(jeu / "Data" / "Maps"), dedans},
  };
  for (const Cas& c : cas) {
    for (const std::vector<std::string>& commande : {std::vector<std::string>{d, "examiner", c.parent},
                                                     {d, "deplacer", c.parent},
                                                     {d, "deplacer", c.parent, "--copie"}}) {
      r = essai_windows(commande);
      EXPECT_EQ(r.sortie, Lignes{c.erreur}) << ::testing::PrintToString(commande);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(contenu_dossier(jeu), contenu) << ::testing::PrintToString(commande);
      EXPECT_EQ(lire_fichier(donnees / "config.json"), reglage);
    }
  }
}

// A game folder whose marker is read-only (as a player's copy tool or
// antivirus may leave it) moves to another drive like any other: the copy is
// flushed without opening a read-only file for writing. Wine run as root
// opens a read-only file for writing all the same, so there only the unit
// test of the backend (the copy is not read-only) can fail.
TEST_F(EssaiWine, AReadOnlyMarkerMovesToAnotherDrive) {
  DossierTemporaire racine;
  const fs::path donnees = racine / "donnees";
  const std::string d = windows(donnees);
  const fs::path jeu = racine / "Jeux" / "Cloudmere";
  creer_jeu(jeu, {{"Bin/jeu.exe", "programme"}, {"Data/carte", std::string(5000, 'c')}});
  ResultatProcessus r = essai_windows({d, "dossier", windows(racine / "Jeux")});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  const auto contenu = contenu_dossier(jeu);
  // Wine shows a file without any write bit as FILE_ATTRIBUTE_READONLY.
  fs::permissions(jeu / NOM_MARQUEUR,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  SecondVolume volume(256);  // room for the move's safety margin
  if (volume.chemin().empty()) GTEST_SKIP() << SecondVolume::RAISON;
  const Lecteur lecteur(prefixe(), "r", volume.chemin());
  r = essai_windows({d, "deplacer", lecteur.windows(volume.chemin())});
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  const fs::path copie = volume.chemin() / "Cloudmere";
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK The game is now in " + lecteur.windows(copie) + ".");
  EXPECT_EQ(contenu_dossier(copie), contenu);
  EXPECT_FALSE(fs::exists(copie / NOM_COPIE_EN_COURS));
  EXPECT_FALSE(fs::exists(jeu));
}

TEST_F(EssaiWine, ServerStatusAndLauncherUpdate) {
  DossierTemporaire arbre{"arbre"};
  DossierTemporaire donnees{"donnees"};
  auto serveur = ServeurJeuTest::demarrer(arbre.chemin());
  ASSERT_TRUE(serveur.has_value()) << serveur.error();
  const std::string adresse = (*serveur)->adresse();
  const std::string d = windows(donnees.chemin());

  ResultatProcessus r = essai_windows({d, "serveur"}, adresse);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(sans_duree(r.sortie.back()),
            R"(OK {"en_ligne":false,"joueurs":0,"joueurs_max":0,"version":null,"ecart":null})");
  Panne date;
  date.dates = {"Thu, 19 Dec 2024 00:24:50 GMT"};
  (*serveur)->regler_panne("serveur.json", date);
  ASSERT_TRUE(ecrire_statut_multijoueur(arbre.chemin(), {1734567880, 12, 64, "3.1"}).has_value());
  r = essai_windows({d, "serveur"}, adresse);
  EXPECT_EQ(sans_duree(r.sortie.back()),
            R"(OK {"en_ligne":true,"joueurs":12,"joueurs_max":64,"version":"3.1","ecart":10})");

  r = essai_windows({d, "lanceur"}, adresse);
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK pas de mise à jour (lanceur 0.4.0)");
  r = essai_windows({d, "lanceur-telecharger", windows(donnees / "maj")}, adresse);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sortie.back(), "ERREUR pas de mise à jour à télécharger");

  DossierTemporaire source;
  const std::string contenu(5000, 'L');
  ecrire_fichier(source / "Lanceur-0.4.1.exe", contenu);
  ASSERT_TRUE(publier_lanceur(arbre.chemin(), source / "Lanceur-0.4.1.exe", "0.4.1").has_value());
  r = essai_windows({d, "lanceur", "0.3.9"}, adresse);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(sans_duree(r.sortie.back()),
            R"(OK mise à jour disponible {"version":"0.4.1","taille":5000,"actuelle":"0.3.9"})");
  const fs::path maj = donnees / "maj";
  r = essai_windows({d, "lanceur-telecharger", windows(maj)}, adresse);
  EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK vérifié : " + windows(maj / "Lanceur-0.4.1.exe"));
  EXPECT_EQ(lire_fichier(maj / "Lanceur-0.4.1.exe"), contenu);
}

// Shares and verbatim paths are absolute by Windows' rules, whatever the
// standard library's parsing makes of them: a data folder or a parent given
// so is used as written, and a share named in the settings is the game
// folder. Wine answers at once that a share can't be reached.
TEST_F(EssaiWine, ShareAndVerbatimPathsAreAbsolute) {
  JeuPublie jeu;
  DossierTemporaire racine;
  const std::string verbatim = "\\\\?\\" + windows(racine / "donnees");
  ResultatProcessus r = essai_windows({verbatim, "installer"}, jeu.adresse());
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(lire_fichier(racine / "donnees" / "jeu" / NOM_MARQUEUR), TEXTE_MARQUEUR);
  r = essai_windows({verbatim, "etat"}, jeu.adresse());
  EXPECT_NE(resultat_json(r).find("\"installe\":true"), std::string::npos) << resultat_json(r);
  EXPECT_NE(resultat_json(r).find("\"dossier\":\"" + json(verbatim + "\\jeu") + "\""), std::string::npos)
      << resultat_json(r);
  r = essai_windows({verbatim, "desinstaller"});
  EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_TRUE(sans_duree(r.sortie.back()).ends_with(" libérés")) << r.sortie.back();
  EXPECT_FALSE(fs::exists(racine / "donnees" / "jeu"));

  fs::create_directories(racine / "Jeux");
  const std::string parent = "\\\\?\\" + windows(racine / "Jeux");
  r = essai_windows({windows(racine / "autres"), "dossier", parent});
  EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r.sortie);
  EXPECT_EQ(sans_duree(r.sortie.back()), "OK " + parent + "\\Cloudmere");

  // A share in the settings, and a share as the data folder.
  const std::string partage = "\\\\127.0.0.1\\partage\\Cloudmere";
  ecrire_fichier(racine / "reseau" / "config.json", "{\"dossier_jeu\": \"" + json(partage) + "\"}");
  r = essai_windows({windows(racine / "reseau"), "etat"}, jeu.adresse());
  EXPECT_NE(resultat_json(r).find("\"dossier\":\"" + json(partage) + "\",\"dossier_defaut\":false"),
            std::string::npos)
      << resultat_json(r);
  r = essai_windows({"\\\\127.0.0.1\\partage\\donnees", "etat"}, jeu.adresse());
  EXPECT_NE(resultat_json(r).find("\"dossier\":\"" + json("\\\\127.0.0.1\\partage\\donnees\\jeu") + "\""),
            std::string::npos)
      << resultat_json(r);
}

// Names that Windows takes for one file, or for a device, in a manifest that
// the Linux build installs as it is: refused before anything is written.
TEST_F(EssaiWine, NamesThatAreOneFileOrADeviceAreRefused) {
  JeuPublie jeu;
  struct Cas {
    std::vector<std::string> chemins;
    const char* refuse;  // none: the second of the two in the manifest's order
  };
  const Cas cas[] = {
      {{"a.", "a"}, nullptr},
      {{"b ", "b"}, nullptr},
      {{"Data/Carte.pak", "data/carte.PAK"}, nullptr},
      {{"nul.txt"}, "nul.txt"},
      {{"Sons/aux.wav"}, "Sons/aux.wav"},
      {{"COM1"}, "COM1"},
      {{"Data/CON.txt/x"}, "Data/CON.txt/x"},
      // Another file's temporary, or the launcher's own file, under a name
      // with a trailing dot.
      {{"x", "x.nouveau."}, "x.nouveau."},
      {{"lanceur-version.json."}, "lanceur-version.json."},
  };
  int version = 1;
  for (const Cas& c : cas) {
    for (std::size_t i = 0; i < c.chemins.size(); ++i)
      ecrire_fichier(jeu.source() / c.chemins[i], std::string(100 + i, 'x'));
    jeu.publier_source("1." + std::to_string(version++));
    // The second name of the manifest that is one file with the first.
    std::string refuse = c.refuse != nullptr ? c.refuse : "";
    if (c.refuse == nullptr) {
      std::vector<std::string> ordre;
      for (const Fichier& f : jeu.manifeste().fichiers)
        if (std::ranges::find(c.chemins, f.chemin) != c.chemins.end()) ordre.push_back(f.chemin);
      ASSERT_EQ(ordre.size(), 2u);
      refuse = ordre[1];
    }
    DossierTemporaire donnees;
    const ResultatProcessus r = essai_windows({windows(donnees.chemin()), "installer"}, jeu.adresse());
    EXPECT_EQ(r.code, 1) << c.chemins[0];
    EXPECT_EQ(r.sortie.back(), "ERREUR path refused: " + refuse);
    for (const std::string& chemin : c.chemins) EXPECT_FALSE(fs::exists(donnees / "jeu" / chemin)) << chemin;
    for (const std::string& chemin : c.chemins) fs::remove(jeu.source() / chemin);
  }
}

// The program may be handed paths beyond MAX_PATH (it makes them verbatim
// itself; the manifest lets the system's own path handling follow).
TEST_F(EssaiWine, TheProgramDeclaresLongPaths) {
  const std::string programme = lire_fichier(*variable("LANCEUR_ESSAI_WINDOWS"));
  EXPECT_NE(programme.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                           "true</longPathAware>"),
            std::string::npos);
}

// Without "--essai" there is no window to build on Windows.
TEST_F(EssaiWine, WithoutTheSwitchNoWindowCanBeBuilt) {
  OptionsProcessus options;
  options.delai = std::chrono::seconds(120);
  const ResultatProcessus r =
      lancer_processus(ENVELOPPE_WINE, {prefixe().string(), *variable("LANCEUR_ESSAI_WINDOWS")}, options);
  EXPECT_EQ(r.code, 101);
  ASSERT_FALSE(r.erreurs.empty());
  EXPECT_TRUE(r.erreurs[0].starts_with("le lanceur n'a pas pu démarrer: ")) << r.erreurs[0];
}

}  // namespace
}  // namespace lanceur
