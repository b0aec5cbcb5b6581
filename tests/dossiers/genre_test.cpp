/*
 * Checks how folders are sorted by kind, how the game folder is picked inside a chosen parent, and
 * whether a place can be written to. Tests that touch the disk build real files and links in a
 * temporary folder. One pair of tests spans two processes: the outer one copies this program into
 * a Cloudmere folder, passes paths through the environment and reads the child's exit code.
 * Message texts follow the process-wide ANGLAIS switch, which has to be back on English when a
 * test ends.
 */
#include "dossiers/genre.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "dossiers/contexte.h"
#include "support/dossier_temporaire.h"
#include "support/montage_lie.h"
#include "systeme/dossiers_connus.h"
#include "systeme/processus.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// Sets the message language for one scope. The destructor goes back to English, not to the value
// found before, so nesting two of these would leave the outer scope in English.
class Langue {
 public:
  explicit Langue(bool anglais_) { ANGLAIS = anglais_; }
  ~Langue() { ANGLAIS = true; }
};

TEST(ClasserDossier, GenreSelonLeContenu) {
  test::DossierTemporaire tmp;
  const auto dossier = [&](const char* nom) {
    fs::create_directories(tmp / nom);
    return tmp / nom;
  };
  dossier("vide");
  test::ecrire_fichier(tmp / "marque" / NOM_MARQUEUR, "peu importe");
  test::ecrire_fichier(tmp / "copie" / NOM_COPIE_EN_COURS, "");
  // Holds both markers: the expected kind is CopieEnCours, so the unfinished-copy marker has to
  // win over the game marker.
  test::ecrire_fichier(tmp / "les-deux" / NOM_MARQUEUR, "");
  test::ecrire_fichier(tmp / "les-deux" / NOM_COPIE_EN_COURS, "");
  fs::create_directories(tmp / "marqueur-dossier" / NOM_MARQUEUR);
  fs::create_directories(tmp / "sous-dossier-vide" / "vide");
  test::ecrire_fichier(tmp / "cache" / ".cache", "");
  test::ecrire_fichier(tmp / "joueur" / "photo.jpg", "");
  test::ecrire_fichier(tmp / "fichier", "");
  test::ecrire_fichier(tmp / "cible.txt", "");
  fs::create_symlink(tmp / "cible.txt", dossier("marqueur-lien") / NOM_MARQUEUR);
  fs::create_directory_symlink(tmp / "vide", tmp / "lien-vers-vide");
  fs::create_directory_symlink(tmp / "marque", tmp / "lien-vers-marque");
  fs::create_symlink(tmp / "nulle-part", tmp / "lien-casse");

  // A path below a regular file counts as absent, while a dangling link counts as Autre because
  // the link itself exists. The trailing-slash entries matter because the system resolves such a
  // path to the link's target, so a plain status call would report the empty folder.
  const std::pair<const char*, GenreDossier> cas[] = {
      {"absent", GenreDossier::Absent},
      {"fichier/dessous", GenreDossier::Absent},
      {"vide", GenreDossier::Vide},
      {"marque", GenreDossier::Marque},
      {"copie", GenreDossier::CopieEnCours},
      {"les-deux", GenreDossier::CopieEnCours},
      {"marqueur-dossier", GenreDossier::Autre},  // the entry still counts
      {"marqueur-lien", GenreDossier::Autre},
      {"sous-dossier-vide", GenreDossier::Autre},
      {"cache", GenreDossier::Autre},
      {"joueur", GenreDossier::Autre},
      {"fichier", GenreDossier::Autre},
      {"lien-vers-vide", GenreDossier::Autre},  // a link is never taken for a folder
      {"lien-vers-vide/", GenreDossier::Autre},
      {"lien-vers-vide//", GenreDossier::Autre},
      {"vide/", GenreDossier::Vide},
      {"lien-vers-marque", GenreDossier::Autre},
      {"lien-casse", GenreDossier::Autre},
  };
  for (const auto& [nom, genre] : cas) EXPECT_EQ(classer_dossier(tmp / nom), genre) << nom;
}

TEST(ClasserDossier, DossierIllisible) {
  test::DossierTemporaire tmp;
  fs::create_directories(tmp / "ferme");
  fs::permissions(tmp / "ferme", fs::perms::none);
  std::error_code ec;
  // The error_code overload reports the refusal instead of throwing. No error means permissions
  // don't bind this user, as with root, and the case can't be set up.
  fs::directory_iterator essai(tmp / "ferme", ec);
  if (!ec) GTEST_SKIP() << "this user reads every folder";
  EXPECT_EQ(classer_dossier(tmp / "ferme"), GenreDossier::Autre);
}

TEST(DossierDuJeuDans, DossierChoisiDansLeParent) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "marque" / NOM_MARQUEUR, "");
  test::ecrire_fichier(tmp / "fichier", "");
  fs::create_directory_symlink(tmp.chemin(), tmp / "lien");
  EXPECT_EQ(dossier_du_jeu_dans(tmp.chemin()), tmp / "Cloudmere");
  EXPECT_EQ(dossier_du_jeu_dans(tmp / "marque"), tmp / "marque");
  EXPECT_EQ(dossier_du_jeu_dans(tmp / "lien"), tmp / "lien" / "Cloudmere");  // links followed
  EXPECT_EQ(dossier_du_jeu_dans("/"), fs::path("/Cloudmere"));

  for (const fs::path& introuvable : {fs::path("Jeux"), fs::path(""), tmp / "fichier", tmp / "absent"}) {
    EXPECT_EQ(dossier_du_jeu_dans(introuvable), echec("This folder can't be found.")) << introuvable;
    // Lives until the end of the iteration, so the next path is again checked in English first.
    Langue langue(false);
    EXPECT_EQ(dossier_du_jeu_dans(introuvable), echec("Ce dossier est introuvable.")) << introuvable;
  }
}

// The rule on the launcher's own folder needs a launcher living in a folder
// named Cloudmere: the test runs a copy of this test program from one. The
// outer test sets the parent in the environment; the inner one checks.
constexpr const char* PARENT_ESSAI = "LANCEUR_ESSAI_PARENT";
constexpr const char* ALIAS_ESSAI = "LANCEUR_ESSAI_ALIAS";

// Does its checks in the child process only. There p/Cloudmere holds the running program, so the
// expected folder moves one level down to p/Cloudmere/Jeu, also when reached through a link or a
// mount; p/ailleurs holds no launcher and keeps the plain name.
TEST(DossierDuJeuDans, JamaisLeDossierDuLanceurInterieur) {
  const char* parent = std::getenv(PARENT_ESSAI);
  if (parent == nullptr) GTEST_SKIP() << "run by JamaisLeDossierDuLanceur";
  const fs::path p(parent);
  EXPECT_EQ(dossier_du_jeu_dans(p), p / "Cloudmere" / "Jeu");
  EXPECT_EQ(dossier_du_jeu_dans(p / "lien"), p / "lien" / "Cloudmere" / "Jeu");
  EXPECT_EQ(dossier_du_jeu_dans(p / "ailleurs"), p / "ailleurs" / "Cloudmere");
  if (const char* alias = std::getenv(ALIAS_ESSAI)) {
    EXPECT_EQ(dossier_du_jeu_dans(alias), fs::path(alias) / "Cloudmere" / "Jeu");
  }
}

TEST(DossierDuJeuDans, JamaisLeDossierDuLanceur) {
  // Keeps the child from starting a child of its own.
  if (std::getenv(PARENT_ESSAI) != nullptr) GTEST_SKIP();
  test::DossierTemporaire tmp;
  const fs::path parent = fs::canonical(tmp.chemin());
  fs::create_directories(parent / "Cloudmere");
  fs::create_directories(parent / "ailleurs");
  fs::create_directory_symlink(parent, parent / "lien");
  const auto programme = chemin_executable();
  ASSERT_TRUE(programme.has_value());
  fs::copy_file(*programme, parent / "Cloudmere" / "lanceur");
  // The same parent reached through a bind mount, where the system allows it.
  fs::create_directories(parent / "alias" / "Cloudmere");
  auto montage = test::MontageLie::creer(tmp, parent / "Cloudmere", parent / "alias" / "Cloudmere");
  // Only a user other than root may go without the mount; the child then leaves out the alias
  // check, since the variable isn't set here.
  ASSERT_TRUE(montage || ::geteuid() != 0) << montage.error();
  if (montage) ::setenv(ALIAS_ESSAI, (parent / "alias").c_str(), 1);

  ::setenv(PARENT_ESSAI, parent.c_str(), 1);
  // The child inherits the variables set above, which are removed right after the start so that
  // later tests here don't see them. The filter spells out the inner test's name, so the two must
  // be renamed together.
  auto interieur = Processus::demarrer(
      parent / "Cloudmere" / "lanceur",
      {"--gtest_brief=1", "--gtest_filter=DossierDuJeuDans.JamaisLeDossierDuLanceurInterieur"});
  ::unsetenv(PARENT_ESSAI);
  ::unsetenv(ALIAS_ESSAI);
  ASSERT_TRUE(interieur.has_value()) << interieur.error().message();
  EXPECT_EQ(interieur->attendre(), 0);
}

TEST(PeutEcrire, SondeDansLAncetreSansLaLaisser) {
  test::DossierTemporaire tmp;
  // Jeux doesn't exist, so the answer has to come from the nearest existing ancestor, here the
  // temporary folder.
  EXPECT_TRUE(peut_ecrire(tmp / "Jeux" / "Cloudmere"));
  EXPECT_TRUE(peut_ecrire(tmp.chemin()));
  EXPECT_TRUE(fs::is_empty(tmp.chemin()));
  EXPECT_FALSE(fs::exists(tmp / "Jeux"));  // nothing but the probe is made
  // An existing probe of ours, left by a crash, is reused and removed.
  test::ecrire_fichier(tmp / (".lanceur-essai-" + std::to_string(id_processus())), "ancien");
  EXPECT_TRUE(peut_ecrire(tmp.chemin()));
  EXPECT_TRUE(fs::is_empty(tmp.chemin()));

  EXPECT_FALSE(peut_ecrire("Jeux/Cloudmere"));   // relative: no ancestor
  EXPECT_FALSE(peut_ecrire("/proc/Cloudmere"));  // refused even to root
}

TEST(PeutEcrire, MessageSansDroit) {
  EXPECT_EQ(message_sans_droit_ecriture(),
            "The launcher isn't allowed to write in this folder. Choose another one, for example a \"Games\" "
            "folder on your other drive.");
  Langue langue(false);
  // The literal is cut after \xA9 because a hex escape takes in every hex digit that follows, and
  // the c of "crire" is one.
  EXPECT_EQ(message_sans_droit_ecriture(),
            "Le lanceur n'a pas le droit d'\xC3\xA9"
            "crire dans ce dossier. Choisis-en un autre, par exemple un "
            "dossier \xC2\xAB Jeux \xC2\xBB sur ton autre disque.");
}

}  // namespace
}  // namespace lanceur
