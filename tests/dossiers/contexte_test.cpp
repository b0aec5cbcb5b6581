/*
 * Checks how the launcher's folders are read from config.json and saved back to it, mostly on real
 * temporary data folders. Loading never reports an error in these tests: a setting that can't be
 * used gives the default folder, "jeu" inside the data folder, and loading also does some upkeep
 * there when that folder exists. Saving does report errors, and must leave the former setting
 * intact when it fails. The error texts depend on the global ANGLAIS and on Linux error numbers,
 * so both are part of what is pinned.
 */
#include "dossiers/contexte.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "main/services/langue.h"
#include "support/dossier_temporaire.h"
#include "support/sans_blocage.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// Sets the global language for the length of a scope. The destructor puts back English, not the
// former value, so these objects should not be nested; the tests without one rely on English being
// in force.
class Langue {
 public:
  explicit Langue(bool anglais_) { ANGLAIS = anglais_; }
  ~Langue() { ANGLAIS = true; }
};

// The paths are only joined, so none of them has to exist. The manifest, the downloads and the
// marker all follow the game folder, not the data folder.
TEST(ConstruireContexte, CheminsJointsAuDossierDuJeu) {
  const auto c = construire_contexte("/donnees", "/srv/Cloudmere", false);
  EXPECT_EQ(c.donnees, fs::path("/donnees"));
  EXPECT_EQ(c.dossier_jeu, fs::path("/srv/Cloudmere"));
  EXPECT_EQ(c.manifeste_local, fs::path("/srv/Cloudmere/lanceur-version.json"));
  EXPECT_EQ(c.dossier_telechargement, fs::path("/srv/Cloudmere/lanceur-telechargement"));
  EXPECT_EQ(c.marqueur, fs::path("/srv/Cloudmere/lanceur-nuvolane.txt"));
  EXPECT_FALSE(c.dossier_defaut);
}

TEST(ChargerDossiers, SansFichierLeDossierParDefaut) {
  test::DossierTemporaire donnees;
  const auto c = charger_dossiers(donnees.chemin());
  EXPECT_EQ(c.dossier_jeu, donnees / "jeu");
  EXPECT_TRUE(c.dossier_defaut);
  EXPECT_EQ(c.marqueur, donnees / "jeu" / "lanceur-nuvolane.txt");
  EXPECT_TRUE(fs::is_empty(donnees.chemin()));  // no config.json, no default folder made
}

TEST(ChargerDossiers, TexteDuReglage) {
  const std::string bom = "\xEF\xBB\xBF";
  // The text {"d":null} in little-endian UTF-16: 10 characters, 20 bytes. Every second byte is
  // NUL, so the length has to be given; built from the pointer alone, the string would stop after
  // the first brace.
  const char utf16_octets[] = "{\0\"\0d\0\"\0:\0n\0u\0l\0l\0}\0";
  const std::string utf16(utf16_octets, sizeof utf16_octets - 1);  // without the final NUL
  // Each row gives the file's text and the folder expected, nullopt standing for the default. The
  // path must be absolute for this system and hold no NUL, which would cut it short in a system
  // call. The whole text must be valid: a trailing comma, a second value or a repeated key
  // discards the setting, even if the path before it was good. An array is read by position, so
  // its first item is the folder. Skipped values are checked less closely: 1e999, a 400-digit
  // number and a lone surrogate escape pass, but bytes that are not UTF-8 do not.
  const std::pair<std::string, std::optional<fs::path>> cas[] = {
      {"{}", std::nullopt},
      {"", std::nullopt},
      {R"({"dossier_jeu":null})", std::nullopt},
      {R"({"dossier_jeu":"Jeux"})", std::nullopt},
      {R"({"dossier_jeu":"C:Jeux"})", std::nullopt},
      {R"({"dossier_jeu":"D:\\Jeux\\Cloudmere"})", std::nullopt},  // relative here
      {R"({"dossier_jeu":"/srv/Jeux/Cloudmere"})", "/srv/Jeux/Cloudmere"},
      {R"({"autre":[1,{"a":[null,"x"]}],"dossier_jeu":"/srv/Jeux/Cloudmere","fin":true})",
       "/srv/Jeux/Cloudmere"},
      {R"({"dossier_jeu":"//serveur/partage/Cloudmere"})", "//serveur/partage/Cloudmere"},
      {" \t\r\n{ \"dossier_jeu\" : \"/a\" }\n ", "/a"},
      {R"({"dossier_jeu":"\/srv\/Cl\u00f6udmere"})", "/srv/Cl\xC3\xB6udmere"},
      {R"(["/srv/Cloudmere"])", "/srv/Cloudmere"},
      {R"([null])", std::nullopt},
      {R"({"dossier_jeu":"/a","dossier_jeu":"/b"})", std::nullopt},
      {R"({"dossier_jeu":"/a","dossier_jeu":null})", std::nullopt},
      {R"({"dossier_jeu":5})", std::nullopt},
      {R"({"dossier_jeu":["/a"]})", std::nullopt},
      {R"({"dossier_jeu":"/a"} x)", std::nullopt},
      {R"({"dossier_jeu":"/a"}{})", std::nullopt},
      {R"({"dossier_jeu":"/a",})", std::nullopt},
      {R"({"dossier_jeu":"/a")", std::nullopt},
      {R"("/a")", std::nullopt},
      {bom + R"({"dossier_jeu":"/a"})", std::nullopt},
      {"{\"dossier_jeu\":\"/a\xFF\"}", std::nullopt},
      {"{\"x\":\"\xC0\xAF\",\"dossier_jeu\":\"/a\"}", std::nullopt},  // invalid even where skipped
      {utf16, std::nullopt},
      {R"({"dossier_jeu":"/srv/Jeux\u0000/etc"})", std::nullopt},
      {R"({"x":1e999,"y":)" + std::string(400, '7') + R"(,"z":"\udfff","dossier_jeu":"/a"})", "/a"},
  };
  // A new data folder for each row, so that no row can pass thanks to the file of the one before.
  for (const auto& [texte, attendu] : cas) {
    test::DossierTemporaire donnees;
    test::ecrire_fichier(donnees / "config.json", texte);
    const auto c = charger_dossiers(donnees.chemin());
    EXPECT_EQ(c.dossier_jeu, attendu.value_or(donnees / "jeu")) << texte;
    EXPECT_EQ(c.dossier_defaut, !attendu.has_value()) << texte;
    EXPECT_EQ(test::lire_fichier(donnees / "config.json"), texte);  // never rewritten
  }
}

TEST(ChargerDossiers, ReglageIllisible) {
  test::DossierTemporaire donnees;
  // A folder in the place of config.json can't be read as a file; this too gives the default,
  // without an error.
  fs::create_directories(donnees / "config.json");
  EXPECT_TRUE(charger_dossiers(donnees.chemin()).dossier_defaut);
}

// A settings file that is a named pipe, or a link to an endless device, is
// never opened: the default folder, at once.
TEST(ChargerDossiers, ReglageQuiNEstPasUnFichier) {
  test::DossierTemporaire tube;
  // Opening a pipe to read it waits for a writer, and none ever comes here.
  ASSERT_EQ(::mkfifo((tube / "config.json").c_str(), 0600), 0);
  test::DossierTemporaire zero;
  // Reading this device never reaches an end, so a loader that followed the link and read the
  // whole file would not return.
  fs::create_symlink("/dev/zero", zero / "config.json");
  for (const test::DossierTemporaire* donnees : {&tube, &zero}) {
    ContexteDossiers c;
    EXPECT_TRUE(test::fini_sans_blocage([&] { c = charger_dossiers(donnees->chemin()); },
                                        {donnees->chemin() / "config.json"}))
        << donnees->chemin();
    EXPECT_EQ(c.dossier_jeu, donnees->chemin() / "jeu");
    EXPECT_TRUE(c.dossier_defaut);
  }
}

// Upkeep brings an older layout into the default folder: version-installee.json becomes the
// manifest inside jeu, and telechargement becomes its download folder. It depends on jeu being
// there already, hence the two loads, before and after it is created.
TEST(ChargerDossiers, EntretienDuDossierParDefaut) {
  test::DossierTemporaire donnees;
  test::ecrire_fichier(donnees / "version-installee.json", "manifeste");
  test::ecrire_fichier(donnees / "telechargement" / "ab" / "morceau.zst", "morceau");

  // Absent default folder: nothing is made or moved.
  charger_dossiers(donnees.chemin());
  EXPECT_FALSE(fs::exists(donnees / "jeu"));
  EXPECT_TRUE(fs::exists(donnees / "version-installee.json"));

  fs::create_directories(donnees / "jeu");
  const auto c = charger_dossiers(donnees.chemin());
  EXPECT_EQ(test::lire_fichier(c.marqueur), TEXTE_MARQUEUR);
  EXPECT_EQ(test::lire_fichier(c.manifeste_local), "manifeste");
  EXPECT_EQ(test::lire_fichier(c.dossier_telechargement / "ab" / "morceau.zst"), "morceau");
  EXPECT_FALSE(fs::exists(donnees / "version-installee.json"));
  EXPECT_FALSE(fs::exists(donnees / "telechargement"));

  // A marker already there is left as it is, whatever it holds.
  test::ecrire_fichier(c.marqueur, "autre texte");
  charger_dossiers(donnees.chemin());
  EXPECT_EQ(test::lire_fichier(c.marqueur), "autre texte");
}

// When both the old and the new place are taken, nothing moves. The download folders are not
// merged either: "a" stays in the old one and does not join "b".
TEST(ChargerDossiers, EntretienNeRemplaceRien) {
  test::DossierTemporaire donnees;
  test::ecrire_fichier(donnees / "version-installee.json", "ancien");
  test::ecrire_fichier(donnees / "jeu" / "lanceur-version.json", "nouveau");
  test::ecrire_fichier(donnees / "telechargement" / "a", "ancien");
  test::ecrire_fichier(donnees / "jeu" / "lanceur-telechargement" / "b", "nouveau");
  charger_dossiers(donnees.chemin());
  EXPECT_EQ(test::lire_fichier(donnees / "version-installee.json"), "ancien");
  EXPECT_EQ(test::lire_fichier(donnees / "jeu" / "lanceur-version.json"), "nouveau");
  EXPECT_EQ(test::lire_fichier(donnees / "telechargement" / "a"), "ancien");
  EXPECT_FALSE(fs::exists(donnees / "jeu" / "lanceur-telechargement" / "a"));
}

// With a chosen folder saved, upkeep touches neither place: no marker is written in the chosen
// folder, and the default one stays empty although it exists and an old manifest is waiting.
TEST(ChargerDossiers, DossierChoisiSansEntretien) {
  test::DossierTemporaire donnees;
  test::DossierTemporaire choisi;
  test::ecrire_fichier(donnees / "version-installee.json", "manifeste");
  fs::create_directories(donnees / "jeu");
  ASSERT_TRUE(enregistrer_reglage(donnees.chemin(), choisi.chemin()).has_value());
  const auto c = charger_dossiers(donnees.chemin());
  EXPECT_EQ(c.dossier_jeu, choisi.chemin());
  EXPECT_FALSE(c.dossier_defaut);
  EXPECT_TRUE(fs::is_empty(choisi.chemin()));
  EXPECT_TRUE(fs::is_empty(donnees / "jeu"));
  EXPECT_TRUE(fs::exists(donnees / "version-installee.json"));
}

TEST(ChargerDossiers, DossierParDefautQuiEstUnFichier) {
  test::DossierTemporaire donnees;
  // A file has the default folder's name, so no marker can be put inside. Loading still answers
  // with the default and leaves the file alone.
  test::ecrire_fichier(donnees / "jeu", "pas un dossier");
  EXPECT_TRUE(charger_dossiers(donnees.chemin()).dossier_defaut);
  EXPECT_EQ(test::lire_fichier(donnees / "jeu"), "pas un dossier");
}

TEST(EnregistrerReglage, TexteExactEtRelecture) {
  test::DossierTemporaire tmp;
  const fs::path donnees = tmp / "a" / "b";  // made with its parents
  ASSERT_TRUE(enregistrer_reglage(donnees, std::nullopt).has_value());
  EXPECT_EQ(test::lire_fichier(donnees / "config.json"), "{}");
  EXPECT_TRUE(charger_dossiers(donnees).dossier_defaut);

  // The path holds what JSON must escape (quotes, a backslash, a tab) and an accented letter,
  // which is written as raw UTF-8. The exact text is compared, then loaded again to show that the
  // path comes back unchanged.
  const fs::path choisi = "/srv/Jeux \"Cl\\oud\"/m\xC3\xA8re\t1";
  ASSERT_TRUE(enregistrer_reglage(donnees, choisi).has_value());
  EXPECT_EQ(test::lire_fichier(donnees / "config.json"),
            "{\n  \"dossier_jeu\": \"/srv/Jeux \\\"Cl\\\\oud\\\"/m\xC3\xA8re\\t1\"\n}");
  // The setting is first written under this second name and then renamed, so nothing of it may
  // remain after a success.
  EXPECT_FALSE(fs::exists(donnees / "config.json.nouveau"));
  const auto c = charger_dossiers(donnees);
  EXPECT_EQ(c.dossier_jeu, choisi);
  EXPECT_FALSE(c.dossier_defaut);
}

TEST(EnregistrerReglage, EchecLaisseLAncienFichier) {
  test::DossierTemporaire donnees;
  ASSERT_TRUE(enregistrer_reglage(donnees.chemin(), fs::path("/srv/ancien")).has_value());
  const std::string ancien = test::lire_fichier(donnees / "config.json");

  // The file being written can't be made: a folder that is not empty holds
  // its name.
  fs::create_directories(donnees / "config.json.nouveau" / "occupe");
  // Error 39 is ENOTEMPTY on Linux, which is what removing a folder with content gives; opening a
  // folder for writing would give EISDIR, 21.
  EXPECT_EQ(enregistrer_reglage(donnees.chemin(), fs::path("/srv/nouveau")),
            echec("the setting can't be saved (Directory not empty (os error 39))"));
  {
    // The inner block ends the French part: the checks on the next failure expect English again.
    // Only the launcher's own words are translated, the system's reason stays the same.
    Langue langue(false);
    EXPECT_EQ(enregistrer_reglage(donnees.chemin(), std::nullopt),
              echec("r\xC3\xA9glage impossible \xC3\xA0 enregistrer (Directory not empty (os error 39))"));
  }
  EXPECT_TRUE(fs::exists(donnees / "config.json.nouveau" / "occupe"));
  // The failure came before config.json was touched, so the former choice is still there in full.
  EXPECT_EQ(test::lire_fichier(donnees / "config.json"), ancien);

  // The data folder can't be made.
  test::ecrire_fichier(donnees / "fichier", "");
  const auto resultat = enregistrer_reglage(donnees / "fichier" / "donnees", std::nullopt);
  ASSERT_FALSE(resultat.has_value());
  EXPECT_TRUE(resultat.error().starts_with("the setting can't be saved (")) << resultat.error();
  // A file where a folder must go: the name is taken.
  EXPECT_TRUE(resultat.error().ends_with(" (os error 17))")) << resultat.error();
}

// A new setting that can't take its name is not left behind; a leftover
// from an earlier run is replaced.
TEST(EnregistrerReglage, RenommageImpossibleNeLaissePasLeNouveau) {
  test::DossierTemporaire donnees;
  // A file can't be renamed over a folder, so the write succeeds and only the last step fails.
  fs::create_directories(donnees / "config.json" / "occupe");
  const auto resultat = enregistrer_reglage(donnees.chemin(), std::nullopt);
  ASSERT_FALSE(resultat.has_value());
  EXPECT_TRUE(resultat.error().starts_with("the setting can't be saved (")) << resultat.error();
  EXPECT_FALSE(fs::exists(donnees / "config.json.nouveau"));
  fs::remove_all(donnees / "config.json");
  // The leftover names another folder, so a plain "{}" below shows that none of its text was kept.
  test::ecrire_fichier(donnees / "config.json.nouveau", "{\"dossier_jeu\": \"/ancien\"}");
  ASSERT_TRUE(enregistrer_reglage(donnees.chemin(), std::nullopt).has_value());
  EXPECT_EQ(test::lire_fichier(donnees / "config.json"), "{}");
  EXPECT_FALSE(fs::exists(donnees / "config.json.nouveau"));
}

TEST(ChargerContexteApplication, ErreurDuResolveur) {
  // The resolver's result is passed in as a value, so its failure can be tested without changing
  // the environment. Its message is kept as it is after a prefix in the current language.
  const Resultat<fs::path> en_panne = echec("HOME is not set");
  EXPECT_EQ(charger_contexte_application(en_panne), echec("folder not found: HOME is not set"));
  Langue langue(false);
  EXPECT_EQ(charger_contexte_application(en_panne), echec("dossier introuvable : HOME is not set"));
}

TEST(ChargerContexteApplication, DossierDuResolveur) {
  test::DossierTemporaire donnees;
  // The resolved folder is used directly as the data folder, with no subfolder added, and its
  // setting is then loaded as usual: no file here, so the default.
  const auto c = charger_contexte_application(donnees.chemin());
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->donnees, donnees.chemin());
  EXPECT_EQ(c->dossier_jeu, donnees / "jeu");
}

}  // namespace
}  // namespace lanceur
