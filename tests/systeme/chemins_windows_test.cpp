// Paths by Windows' rules, run under Wine by the Windows build: shares,
// verbatim and device paths, the long form handed to the system, the names
// that are one file or a device, and what a child process is handed. Wine
// takes paths of any length, so the long form is checked as built and then
// used for real.
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "main/services/chemin_texte.h"
#include "main/services/erreurs.h"
#include "support/dossier_temporaire.h"
#include "systeme/chemins.h"
#include "systeme/dossiers_connus.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"
#include "systeme/processus.h"
#include "systeme/win32/commun.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// The tables below hold narrow text, and both directions go through the program's own conversions,
// so a failure prints the path as the table writes it.
fs::path p(const char* texte) { return chemin_depuis_texte(texte); }
std::string t(const fs::path& chemin) { return texte_chemin(chemin); }

TEST(CheminsWindows, AbsoluParentEtNomParLesReglesDeWindows) {
  struct Cas {
    const char* chemin;
    bool absolu;
    const char* parent;
    const char* nom;
  };
  // A drive or a leading separator alone is not enough to be absolute: "C:Jeux" depends on the
  // drive's current folder and "\Jeux" on the current drive. A root is its own parent and has an
  // empty name. The parent of an entry lying directly in a share keeps the closing separator,
  // "\\serveur\partage\", while a share written without one comes back without it.
  const Cas cas[] = {
      {"C:\\Jeux\\Cloudmere", true, "C:\\Jeux", "Cloudmere"},
      {"C:/Jeux/Cloudmere/", true, "C:/Jeux", "Cloudmere"},
      {"C:\\", true, "C:\\", ""},
      {"C:Jeux", false, "C:", "Jeux"},
      {"\\Jeux", false, "\\", "Jeux"},
      {"Jeux", false, "", "Jeux"},
      {"Jeux\\\\Data", false, "Jeux", "Data"},
      {"\\\\serveur\\partage\\Cloudmere", true, "\\\\serveur\\partage\\", "Cloudmere"},
      {"\\\\serveur\\partage\\", true, "\\\\serveur\\partage\\", ""},
      {"\\\\serveur\\partage", true, "\\\\serveur\\partage", ""},
      {"//serveur/partage/Jeux/Cloudmere", true, "//serveur/partage/Jeux", "Cloudmere"},
      {"\\\\?\\C:\\Jeux\\Cloudmere", true, "\\\\?\\C:\\Jeux", "Cloudmere"},
      {"\\\\?\\C:\\", true, "\\\\?\\C:\\", ""},
      {"\\\\?\\UNC\\serveur\\partage\\Cloudmere", true, "\\\\?\\UNC\\serveur\\partage\\", "Cloudmere"},
      // A verbatim path takes "/" as part of a name.
      {"\\\\?\\C:\\a/b", true, "\\\\?\\C:\\", "a/b"},
      {"\\\\.\\C:\\Jeux", true, "\\\\.\\C:\\", "Jeux"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(est_chemin_absolu(p(c.chemin)), c.absolu) << c.chemin;
    // Compared as text, since path equality goes by components and would take "C:/Jeux" and
    // "C:\Jeux" for the same answer, hiding a changed separator.
    EXPECT_EQ(t(chemin_parent(p(c.chemin))), c.parent) << c.chemin;
    EXPECT_EQ(t(nom_final(p(c.chemin))), c.nom) << c.chemin;
  }
}

TEST(CheminsWindows, CheminAbsoluParGetFullPathName) {
  // The work is done on the text, so the share need not exist: "a\.." cancels out. The next two
  // cases turn "/" into "\" and drop the final dot and space, as Windows does when it opens such a
  // name.
  EXPECT_EQ(chemin_absolu(p("\\\\serveur\\partage\\a\\..\\b")), p("\\\\serveur\\partage\\b"));
  EXPECT_EQ(chemin_absolu(p("C:/Jeux/./Cloudmere")), p("C:\\Jeux\\Cloudmere"));
  EXPECT_EQ(chemin_absolu(p("C:\\Jeux\\Cloudmere. ")), p("C:\\Jeux\\Cloudmere"));
  // Taken exactly as written.
  EXPECT_EQ(chemin_absolu(p("\\\\?\\C:\\a\\..\\b")), p("\\\\?\\C:\\a\\..\\b"));
  test::DossierTemporaire tmp;
  // The current folder belongs to the whole process. It is put back before the assertion, which
  // may leave the test early, and before the temporary folder goes away, since Windows refuses to
  // delete a folder that is some process's current one.
  const fs::path ici = fs::current_path();
  fs::current_path(tmp.chemin());
  const auto relatif = chemin_absolu(p("donnees\\..\\jeu"));
  fs::current_path(ici);
  ASSERT_TRUE(relatif);
  EXPECT_EQ(cle_chemin(*relatif), cle_chemin(tmp / "jeu"));
}

TEST(CheminsWindows, FormeLongueAuDelaDeLaLimite) {
  const std::wstring long_nom(300, L'n');
  EXPECT_EQ(win32::forme_systeme(std::wstring(L"C:\\Jeux\\a.txt")), L"C:\\Jeux\\a.txt");
  // Three characters of "C:\" plus the rest make exactly LONGUEUR_SANS_PREFIXE, the longest path
  // left as it is; one more "n" brings the prefix.
  const std::wstring limite = L"C:\\" + std::wstring(win32::LONGUEUR_SANS_PREFIXE - 3, L'n');
  EXPECT_EQ(win32::forme_systeme(limite), limite);
  EXPECT_EQ(win32::forme_systeme(limite + L"n"), L"\\\\?\\" + limite + L"n");
  // Windows takes what follows "\\?\" literally, so "/" and "." must be resolved before the prefix
  // is added, or they would become part of names.
  EXPECT_EQ(win32::forme_systeme(L"C:/Jeux/./" + long_nom + L"/x"), L"\\\\?\\C:\\Jeux\\" + long_nom + L"\\x");
  // A share takes "\\?\UNC\" in place of its two leading separators, and a "\\.\" path changes
  // prefix instead of gaining a second one. A path already verbatim is returned untouched, its "/"
  // included.
  EXPECT_EQ(win32::forme_systeme(L"\\\\serveur\\partage\\" + long_nom),
            L"\\\\?\\UNC\\serveur\\partage\\" + long_nom);
  EXPECT_EQ(win32::forme_systeme(L"\\\\.\\C:\\" + long_nom), L"\\\\?\\C:\\" + long_nom);
  EXPECT_EQ(win32::forme_systeme(L"\\\\?\\C:\\a/" + long_nom), L"\\\\?\\C:\\a/" + long_nom);
  // A relative path is made whole against the current folder first.
  const std::wstring relatif = win32::forme_systeme(long_nom);
  EXPECT_TRUE(relatif.starts_with(L"\\\\?\\")) << utf8_depuis_utf16(relatif);
  EXPECT_TRUE(relatif.ends_with(L"\\" + long_nom));
}

// Every call of the backend on a tree whose names pass MAX_PATH, with "/"
// in the path as the callers write it.
TEST(CheminsWindows, ArbreAuxCheminsLongs) {
  test::DossierTemporaire tmp;
  fs::path profond = tmp.chemin();
  // Six names of 60 letters and their separators add 366 characters, while no single name nears
  // the 255 a file system allows. The assertion below makes sure that the whole really is long.
  for (int i = 0; i < 6; ++i) profond /= std::string(60, static_cast<char>('a' + i));
  ASSERT_GT(profond.native().size(), 400u);
  // These calls return an error code, so false means success, here and for the writes, renames and
  // deletions that follow.
  ASSERT_FALSE(creer_dossiers(profond));
  EXPECT_EQ(genre_entree(profond), GenreEntree::Dossier);
  EXPECT_EQ(genre_cible(profond), GenreEntree::Dossier);
  const fs::path fichier = profond / "f.bin";
  ASSERT_FALSE(ecrire_fichier_entier(fichier, "contenu"));
  EXPECT_EQ(lire_fichier_entier(fichier, 100), "contenu");
  EXPECT_EQ(taille_fichier(fichier), 7u);
  // The writer is a temporary destroyed at the end of the statement, which leaves an empty g.bin
  // that nothing here holds open for writing.
  ASSERT_TRUE(FichierEcriture::creer(profond / "g.bin"));
  auto lecture = FichierLecture::ouvrir(profond / "g.bin");
  ASSERT_TRUE(lecture);
  // Renamed while the reader is still open, which Windows allows only if the handle was opened
  // with sharing for deletion.
  EXPECT_FALSE(renommer(profond / "g.bin", profond / "h.bin"));
  const auto liste = lister_dossier(profond);
  ASSERT_TRUE(liste);
  EXPECT_EQ(liste->size(), 2u);
  // The folder does not exist yet: free space and volume root must still be found for a place
  // about to be created.
  EXPECT_TRUE(espace_libre(profond / "pas-encore"));
  EXPECT_TRUE(racine_volume(profond / "pas-encore"));
  EXPECT_EQ(racine_volume(profond), racine_volume(tmp.chemin())) << "the same volume, in the same form";
  // Assigning an error destroys the reader and closes its handle. Without this, h.bin could stay
  // listed after its deletion and the tree could not be emptied.
  lecture = std::unexpected(std::error_code());
  EXPECT_FALSE(supprimer_entree(profond / "h.bin"));
  // Starts from the first of the six folders, whose own path is short, so the long paths are the
  // ones built on the way down.
  EXPECT_FALSE(supprimer_arbre(tmp / std::string(60, 'a')));
  EXPECT_EQ(genre_entree(tmp / std::string(60, 'a')), GenreEntree::Absent);
}

TEST(CheminsWindows, NomsDePeripheriquesEtNomsQuiSontUnFichier) {
  // Case is ignored, and what counts is the part before the first dot, without its trailing
  // spaces: "con .txt" gives "con". COM and LPT need exactly one digit, so "com10" and "lpt" are
  // ordinary names, and so is "a.nul", where the device name is the extension.
  for (const char* nom : {"CON", "con", "prn", "AUX", "nul.txt", "NUL.tar.gz", "Com0", "COM9", "lpt1.log",
                          "nul ", "con .txt", "aux."})
    EXPECT_TRUE(est_nom_de_peripherique(nom)) << nom;
  for (const char* nom : {"console", "nul_", "com10", "lpt", "comA", "a.nul", "xnul", ""})
    EXPECT_FALSE(est_nom_de_peripherique(nom)) << nom;

  struct Paire {
    const char* a;
    const char* b;
    bool un_fichier;
  };
  // Final dots and spaces go from inner components too, so "d. /x" equals "d/x", and case is
  // folded beyond ASCII. A dot at the start or in the middle still counts.
  const Paire paires[] = {
      {"a.", "a", true},       {"b ", "b", true},    {"Data/A.pak", "data/a.PAK", true},
      {"d. /x", "d/x", true},  {"été", "ÉTÉ", true}, {"a.b", "ab", false},
      {"a/b", "a/b/c", false}, {".a", "a", false},
  };
  for (const Paire& c : paires)
    EXPECT_EQ(cle_nom_relatif(c.a) == cle_nom_relatif(c.b), c.un_fichier) << c.a << " / " << c.b;
}

// A file kept open by another handle (shared for deletion) is deleted when
// that handle closes: meanwhile its deletion succeeds again and again (Wine)
// while the listing still shows it, as a mount point may on Windows.
TEST(EntreesWindows, EffacementBorneQuandUneEntreeResteListee) {
  test::DossierTemporaire tmp;
  const fs::path arbre = tmp / "jeu";
  test::ecrire_fichier(arbre / "Data" / "ouvert.pak", "x");
  test::ecrire_fichier(arbre / "a.txt", "a");
  auto ouvert = FichierLecture::ouvrir(arbre / "Data" / "ouvert.pak");
  ASSERT_TRUE(ouvert);
  // Run on another thread so that a deletion looping on the entry still listed fails the test
  // instead of hanging it.
  auto effacement = std::async(std::launch::async, [&] { return supprimer_arbre(arbre); });
  if (effacement.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the deletion never ends";
    // Returning would not help: the destructor of a future made by std::async waits for its task.
    // _Exit leaves at once without running destructors.
    std::_Exit(1);
  }
  EXPECT_TRUE(effacement.get()) << "an entry that stays is an error";
  // Closes the last handle, after which the same deletion can finish what the first one had to
  // leave.
  ouvert = std::unexpected(std::error_code());
  EXPECT_FALSE(supprimer_arbre(arbre));
  EXPECT_EQ(genre_entree(arbre), GenreEntree::Absent);
}

TEST(ProcessusWindows, SeulesLesPoigneesStandardSontHeritees) {
  test::DossierTemporaire tmp;
  // The event is marked inheritable on purpose: a child started with plain handle inheritance
  // would receive it.
  SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE evenement = ::CreateEventW(&heritable, TRUE, FALSE, nullptr);
  ASSERT_NE(evenement, nullptr);
  const fs::path sortie = tmp / "sortie.txt";
  // An inherited handle keeps its value in the child, so the number passed as text is enough for
  // the child to look for it.
  auto enfant = Processus::demarrer(
      LANCEUR_POIGNEE_HERITEE,
      {texte_chemin(sortie), std::to_string(reinterpret_cast<std::uintptr_t>(evenement))});
  ASSERT_TRUE(enfant) << texte_erreur(enfant.error());
  // Waited for before the event is closed, so that the handle exists here for the child's whole
  // life and its absence there can't come from this process.
  EXPECT_EQ(enfant->attendre(), 7);
  ::CloseHandle(evenement);
  EXPECT_EQ(test::lire_fichier(sortie), "fermee");
}

TEST(ProcessusWindows, GestionnaireDeFichiersParSonCheminComplet) {
  // A bare program name would be left to the system's search order; the full path leaves nothing
  // to search.
  const fs::path programme = programme_gestionnaire_fichiers();
  EXPECT_TRUE(est_chemin_absolu(programme)) << t(programme);
  wchar_t windows[MAX_PATH + 1] = {};
  ASSERT_GT(::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
  EXPECT_EQ(cle_chemin(programme), cle_chemin(fs::path(windows) / "explorer.exe"));
  EXPECT_EQ(genre_cible(programme), GenreEntree::Fichier);
}

}  // namespace
}  // namespace lanceur
