// The Windows backend's own behaviour, run under Wine by the Windows build.
// Known Wine limits are left to the Linux suite, which covers the same
// contracts on real links and mounts: CreateSymbolicLinkW reports success
// and makes nothing, junctions fail with error 50, a Unix link shows the
// reparse attribute with tag 0, renaming a folder that holds an open file
// succeeds, and Toolhelp sees only Wine's own processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "main/services/chemin_texte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "support/dossier_temporaire.h"
#include "support/environnement.h"
#include "systeme/dossiers_connus.h"
#include "systeme/entrees.h"
#include "systeme/environnement.h"
#include "systeme/faits.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"
#include "systeme/parente.h"
#include "systeme/processus.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

std::error_code windows(int code) { return {code, std::system_category()}; }

TEST(CleCheminWindows, BarresMinusculesEtRacine) {
  struct Cas {
    const char* chemin;
    const char* cle;
  };
  const Cas cas[] = {
      {"C:/Jeux/Cloudmere/", "c:\\jeux\\cloudmere"},
      {"C:\\", "c:"},
      {"\\\\\\", ""},
      {"D:\\JEUX\\CLOUDMERE\\Bin\\Jeu.exe", "d:\\jeux\\cloudmere\\bin\\jeu.exe"},
      {"E:\\Été\\ÇA\\ΣΟΦΟΣ", "e:\\été\\ça\\σοφος"},
      {"\\\\Serveur\\Partage\\Cloudmere\\\\", "\\\\serveur\\partage\\cloudmere"},
  };
  for (const Cas& c : cas) EXPECT_EQ(cle_chemin(chemin_depuis_texte(c.chemin)), c.cle) << c.chemin;
  // The final capital sigma of a word lower-cases to the final form.
  EXPECT_EQ(cle_chemin(chemin_depuis_texte("C:\\ΟΔΟΣ")), "c:\\οδος");
}

TEST(ErreursWindows, PhrasesChoisiesParLeCodeWindows) {
  struct Cas {
    int code;
    const char* anglais;
    const char* francais;
  };
  const Cas cas[] = {
      {2, "file or folder not found", "fichier ou dossier introuvable"},
      {3, "file or folder not found", "fichier ou dossier introuvable"},
      {5, "access denied", "accès refusé"},
      {21, "the drive isn't ready", "le disque n'est pas prêt"},
      {32, "the file is used by another program", "le fichier est utilisé par un autre programme"},
      {33, "the file is used by another program", "le fichier est utilisé par un autre programme"},
      {39, "the drive is full", "le disque est plein"},
      {112, "the drive is full", "le disque est plein"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(decrire_erreur_fichier(windows(c.code)), c.anglais) << c.code;
    ANGLAIS = false;
    EXPECT_EQ(decrire_erreur_fichier(windows(c.code)), c.francais) << c.code;
    ANGLAIS = true;
  }
  // errno values from the C library keep their own meaning.
  EXPECT_EQ(decrire_erreur_fichier(std::make_error_code(std::errc::no_such_file_or_directory)),
            "file or folder not found");
}

TEST(ErreursWindows, TexteDuSystemeSuiviDuCode) {
  // Error 4 is none of the table's: the system's own message, whatever the
  // language flag, its trailing line break gone.
  const std::string texte = texte_erreur(windows(4));
  ASSERT_TRUE(texte.ends_with(" (os error 4)")) << texte;
  const std::string message = texte.substr(0, texte.size() - std::string(" (os error 4)").size());
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find_last_not_of(" \t\r\n\f"), message.size() - 1) << texte;
  EXPECT_TRUE(est_utf8_valide(texte));
  ANGLAIS = false;
  EXPECT_EQ(decrire_erreur_fichier(windows(4)), texte);
  ANGLAIS = true;
}

TEST(CheminsWindows, TexteUtf16AuxDeuxBouts) {
  test::DossierTemporaire tmp;
  // A name outside the ANSI code page, written and listed back by name.
  const fs::path fichier = tmp / chemin_depuis_texte("café-日本-😀.txt");
  ASSERT_FALSE(ecrire_fichier_entier(fichier, "x"));
  const auto entrees = lister_dossier(tmp.chemin());
  ASSERT_TRUE(entrees);
  ASSERT_EQ(entrees->size(), 1u);
  EXPECT_EQ(texte_chemin(entrees->front().nom), "café-日本-😀.txt");
  // An unpaired surrogate is shown as U+FFFD; the path keeps its unit.
  const fs::path mal_forme(std::wstring{L'a', wchar_t(0xD800), L'b'});
  EXPECT_EQ(texte_chemin(mal_forme),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_FALSE(est_chemin_texte(mal_forme));
  EXPECT_TRUE(est_chemin_texte(fichier));
}

TEST(EntreesWindows, GenresTaillesEtAbsences) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "d" / "f.bin", std::string(1234, 'a'));
  EXPECT_EQ(genre_entree(tmp / "d"), GenreEntree::Dossier);
  EXPECT_EQ(genre_entree(tmp / "d\\"), GenreEntree::Dossier);
  EXPECT_EQ(genre_entree(tmp / "d" / "f.bin"), GenreEntree::Fichier);
  EXPECT_EQ(genre_entree(tmp / "rien"), GenreEntree::Absent);
  EXPECT_EQ(genre_entree(tmp / "rien" / "plus"), GenreEntree::Absent);
  EXPECT_EQ(genre_entree("C:\\"), GenreEntree::Dossier);
  EXPECT_EQ(genre_cible(tmp / "d" / "f.bin"), GenreEntree::Fichier);
  const auto liste = lister_dossier(tmp / "d");
  ASSERT_TRUE(liste);
  EXPECT_EQ(*liste, (std::vector<Entree>{{"f.bin", GenreEntree::Fichier, 1234}}));
  EXPECT_EQ(est_dossier_vide(tmp / "d"), false);
  EXPECT_EQ(lire_fichier_entier(tmp / "d", 100).error(), std::errc::is_a_directory);
  EXPECT_EQ(lire_fichier_entier(tmp / "d" / "f.bin", 1233).error(), std::errc::file_too_large);
  EXPECT_EQ(lire_fichier_entier(tmp / "rien", 100).error(), windows(2));
}

TEST(EntreesWindows, EffacementDesFichiersEnLectureSeule) {
  test::DossierTemporaire tmp;
  const fs::path arbre = tmp / "jeu";
  test::ecrire_fichier(arbre / "a.txt", "a");
  test::ecrire_fichier(arbre / "Data" / "b.pak", "b");
  for (const fs::path& f : {arbre / "a.txt", arbre / "Data" / "b.pak"})
    fs::permissions(f, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  EXPECT_FALSE(supprimer_entree(arbre / "a.txt"));
  EXPECT_FALSE(fs::exists(arbre / "a.txt"));
  EXPECT_FALSE(supprimer_arbre(arbre));
  EXPECT_FALSE(fs::exists(arbre));
  EXPECT_FALSE(supprimer_arbre(arbre)) << "nothing there is success";
  // A folder that still holds something is the system's refusal, unchanged.
  test::ecrire_fichier(tmp / "plein" / "x", "x");
  EXPECT_EQ(supprimer_entree(tmp / "plein"), windows(145));
}

TEST(EntreesWindows, RenommageGardeLeCodeWindows) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "a", "nouveau");
  test::ecrire_fichier(tmp / "b", "ancien");
  EXPECT_FALSE(renommer(tmp / "a", tmp / "b"));
  EXPECT_EQ(test::lire_fichier(tmp / "b"), "nouveau");
  const std::error_code absent = renommer(tmp / "a", tmp / "c");
  EXPECT_EQ(absent, windows(2));
  EXPECT_EQ(decrire_erreur_fichier(absent), "file or folder not found");
  EXPECT_FALSE(erreur_autre_volume(absent));
  EXPECT_TRUE(erreur_autre_volume(windows(17)));
}

// The writes that must be on the disk: a flush of a file and of a folder
// (which Wine and some file systems refuse as a normal answer), an exclusive
// creation, the durable replace over whatever holds the temporary name, and
// the copy of a read-only file, which stays one the launcher can flush and
// replace.
TEST(FichiersWindows, EcrituresDurablesEtCopie) {
  test::DossierTemporaire tmp;
  auto fichier = FichierEcriture::creer(tmp / "f");
  ASSERT_TRUE(fichier);
  EXPECT_FALSE(fichier->ecrire(std::as_bytes(std::span("abc", 3))));
  EXPECT_FALSE(fichier->synchroniser());
  EXPECT_FALSE(fichier->fermer());
  EXPECT_EQ(FichierEcriture::creer_nouveau(tmp / "f").error(), windows(80));
  EXPECT_EQ(FichierEcriture::creer(tmp.chemin()).error(), std::errc::is_a_directory);
  EXPECT_EQ(test::lire_fichier(tmp / "f"), "abc");
  EXPECT_FALSE(synchroniser_dossier(tmp.chemin()));
  EXPECT_TRUE(synchroniser_dossier(tmp / "absent"));

  test::ecrire_fichier(tmp / "reglage", "ancien");
  test::ecrire_fichier(tmp / "reglage.nouveau", "reste d'avant");
  fs::permissions(tmp / "reglage.nouveau",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(remplacer_fichier(tmp / "reglage", tmp / "reglage.nouveau", "nouveau"));
  EXPECT_EQ(test::lire_fichier(tmp / "reglage"), "nouveau");
  EXPECT_FALSE(fs::exists(tmp / "reglage.nouveau"));
  EXPECT_FALSE(ecrire_fichier_durable(tmp / "marqueur", "m"));
  EXPECT_EQ(test::lire_fichier(tmp / "marqueur"), "m");

  fs::permissions(tmp / "marqueur", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  test::ecrire_fichier(tmp / "copie" / "marqueur", "ancienne copie");
  fs::permissions(tmp / "copie" / "marqueur",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_FALSE(dupliquer_fichier(tmp / "marqueur", tmp / "copie" / "marqueur"));
  EXPECT_EQ(test::lire_fichier(tmp / "copie" / "marqueur"), "m");
  EXPECT_NE(fs::status(tmp / "copie" / "marqueur").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_FALSE(synchroniser_volume(tmp / "copie")) << "the copy can be flushed";
  EXPECT_EQ(dupliquer_fichier(tmp / "absent", tmp / "copie" / "autre"), windows(2));
  EXPECT_EQ(dupliquer_fichier(tmp / "copie", tmp / "autre"), std::errc::is_a_directory);
}

TEST(FaitsWindows, EspaceVolumeEtProcessus) {
  test::DossierTemporaire tmp;
  const auto libre = espace_libre(tmp / "pas" / "encore");
  ASSERT_TRUE(libre);
  EXPECT_GT(*libre, 0u);
  const auto racine = racine_volume(tmp / "pas" / "encore");
  ASSERT_TRUE(racine);
  EXPECT_EQ(*racine, cle_chemin(chemin_depuis_texte(*racine)) + "\\") << "lower case, with its separator";
  EXPECT_FALSE(espace_libre("Q:\\Jeux\\Cloudmere"));
  EXPECT_FALSE(racine_volume("Q:\\Jeux\\Cloudmere"));
  // This test program runs from its own folder, in whatever letter case.
  const auto programme = chemin_executable();
  ASSERT_TRUE(programme);
  EXPECT_TRUE(jeu_en_marche(programme->parent_path()));
  EXPECT_TRUE(jeu_en_marche(chemin_depuis_texte(cle_chemin(programme->parent_path()))));
  EXPECT_FALSE(jeu_en_marche(tmp.chemin()));
}

// Keys are separated by "\"; a name with a trailing dot is another text of
// the same folder, which only the folder's identity tells.
TEST(SituerDossierWindows, ParLesClesEtParLIdentite) {
  test::DossierTemporaire tmp;
  const fs::path jeu = tmp / "Jeux" / "Cloudmere";
  fs::create_directories(jeu / "Data" / "Maps");
  fs::create_directories(tmp / "Jeux" / "Cloudmere2");
  const std::wstring texte_jeu = jeu.native();
  struct Cas {
    fs::path chemin;
    Parente attendue;
  };
  const Cas cas[] = {
      {jeu, Parente::Meme},
      {texte_jeu + L"\\", Parente::Meme},
      {jeu / "Data", Parente::Dedans},
      {jeu / "Data" / "Absent" / "Cloudmere", Parente::Dedans},
      {tmp / "Jeux", Parente::Contient},
      {tmp / "Jeux" / "Cloudmere2", Parente::Aucune},
      {tmp / "Jeux" / "Cloudmere2" / "Cloudmere", Parente::Aucune},
      {texte_jeu + L".", Parente::Meme},
      {texte_jeu + L".\\Data.", Parente::Dedans},
      {texte_jeu + L".\\Data\\Cloudmere", Parente::Dedans},
  };
  for (const Cas& c : cas) EXPECT_EQ(situer_dossier(c.chemin, jeu), c.attendue) << texte_chemin(c.chemin);

  EXPECT_TRUE(meme_volume(tmp / "Jeux" / "Cloudmere2" / "Cloudmere", jeu));
  EXPECT_FALSE(meme_volume("Q:\\Jeux\\Cloudmere", jeu));
}

TEST(DossiersConnusWindows, DonneesEtTemporaire) {
  const auto donnees = dossier_donnees_utilisateur();
  ASSERT_TRUE(donnees) << donnees.error();
  EXPECT_TRUE(donnees->is_absolute());
  EXPECT_EQ(genre_cible(*donnees), GenreEntree::Dossier);
  const auto temporaire = dossier_temporaire_utilisateur();
  ASSERT_TRUE(temporaire) << temporaire.error();
  EXPECT_EQ(genre_cible(*temporaire), GenreEntree::Dossier);
}

TEST(EnvironnementWindows, ValeurUtf16EnUtf8) {
  {
    test::VariableEnvironnement v("LANCEUR_ESSAI_VARIABLE", "http://été/");
    EXPECT_EQ(variable_environnement("LANCEUR_ESSAI_VARIABLE"), "http://été/");
  }
  {
    test::VariableEnvironnement v("LANCEUR_ESSAI_VARIABLE", "");
    EXPECT_EQ(variable_environnement("LANCEUR_ESSAI_VARIABLE"), "");
  }
  EXPECT_EQ(variable_environnement("LANCEUR_ESSAI_VARIABLE"), std::nullopt);
}

TEST(ProcessusWindows, ArgumentsCitesCommeLeSystemeLesRelit) {
  test::DossierTemporaire tmp;
  const fs::path sortie = tmp / chemin_depuis_texte("sortie é.txt");
  const std::vector<std::string> arguments = {
      texte_chemin(sortie),        "simple", "deux mots", "", "guillemet\"dedans", "barres\\\\\"",
      "C:\\dossier avec espace\\", "été 😀",  "\ttab"};
  auto enfant = Processus::demarrer(LANCEUR_ECHO_ARGUMENTS, arguments, tmp.chemin());
  ASSERT_TRUE(enfant) << texte_erreur(enfant.error());
  EXPECT_EQ(enfant->attendre(), 7);
  EXPECT_FALSE(enfant->en_vie());
  std::string attendu;
  for (std::size_t i = 1; i < arguments.size(); ++i) attendu += arguments[i] + "\n";
  EXPECT_EQ(test::lire_fichier(sortie), attendu);
}

TEST(ProcessusWindows, ProgrammeAbsentEtFin) {
  test::DossierTemporaire tmp;
  const auto absent = Processus::demarrer(tmp / "absent.exe", {});
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), windows(2));
  // A program found by name through the system's search, ended by force.
  auto enfant = Processus::demarrer("cmd", {"/c", "pause"});
  ASSERT_TRUE(enfant) << texte_erreur(enfant.error());
  enfant->terminer();
  EXPECT_EQ(enfant->attendre(), 1);
  EXPECT_FALSE(enfant->en_vie());
}

}  // namespace
}  // namespace lanceur
