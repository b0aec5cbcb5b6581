/*
 * Checks on real temporary trees how entries are classified, listed, renamed and deleted under
 * POSIX. Tables set the kind of an entry itself against the kind of what it leads to, and the
 * deletion tests then look at a file outside the tree that links lead to, which must be intact.
 * Deletions and renames return a std::error_code, so EXPECT_FALSE on them means success. The last
 * group repeats the checks with a folder mounted inside the tree and is skipped where the mount
 * can't be made.
 */
#include "systeme/entrees.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/dossier_temporaire.h"
#include "support/montage_lie.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// A folder with one entry of each kind a game folder can hold.
struct Assortiment {
  // Declared first because the two paths below are built from it. dehors lies beside racine, not
  // under it, so whatever happens to it during a deletion of racine came through a link or a
  // mount.
  test::DossierTemporaire tmp;
  fs::path racine = tmp / "racine";
  fs::path dehors = tmp / "dehors";

  Assortiment() {
    // Five bytes, the size the listing test expects. The helper also creates the missing parent
    // folders, since nothing else here makes racine.
    test::ecrire_fichier(racine / "fichier", "12345");
    test::ecrire_fichier(racine / "sous" / "f", "x");
    test::ecrire_fichier(dehors / "precieux", "ne pas toucher");
    fs::create_symlink(dehors, racine / "lien_dossier");
    fs::create_symlink(dehors / "precieux", racine / "lien_fichier");
    fs::create_symlink(tmp / "nulle-part", racine / "lien_casse");
    fs::create_symlink("/dev/zero", racine / "lien_zero");
    // ADD_FAILURE rather than an assertion, because a fatal assertion returns from its function
    // and can't be used in a constructor.
    if (::mkfifo((racine / "tube").c_str(), 0600) != 0) ADD_FAILURE() << std::strerror(errno);
  }
};

TEST(Entrees, GenreDeChaqueEntreeSansSuivreLeDernierLien) {
  Assortiment a;
  // Links in the middle of a path are followed, so "lien_dossier/precieux" is a file; the last
  // component is not. A path that goes through a regular file, such as "fichier/dessous", is
  // Absent like a missing one, although the system reports another error for it.
  const struct {
    fs::path chemin;
    GenreEntree genre;
  } cas[] = {
      {a.racine / "fichier", GenreEntree::Fichier},
      {a.racine / "sous", GenreEntree::Dossier},
      {a.racine / "sous/", GenreEntree::Dossier},
      {a.racine / "lien_dossier", GenreEntree::Lien},
      {a.racine / "lien_dossier/", GenreEntree::Lien},  // the separator does not follow it
      {a.racine / "lien_dossier" / "precieux", GenreEntree::Fichier},
      {a.racine / "lien_fichier", GenreEntree::Lien},
      {a.racine / "lien_casse", GenreEntree::Lien},
      {a.racine / "lien_zero", GenreEntree::Lien},
      {a.racine / "tube", GenreEntree::Special},
      {"/dev/null", GenreEntree::Special},
      {a.racine / "absent", GenreEntree::Absent},
      {a.racine / "fichier" / "dessous", GenreEntree::Absent},
      {a.tmp / "absent" / "absent", GenreEntree::Absent},
      {"/", GenreEntree::Dossier},
  };
  for (const auto& c : cas) EXPECT_EQ(genre_entree(c.chemin), c.genre) << c.chemin;
}

TEST(Entrees, GenreDeLaCibleEnSuivantLesLiens) {
  Assortiment a;
  // Here the last link is followed: a broken one is Absent, and one to /dev/zero is Special.
  // "fichier/" is Absent too, because a final separator asks for a folder.
  const struct {
    fs::path chemin;
    GenreEntree genre;
  } cas[] = {
      {a.racine / "fichier", GenreEntree::Fichier},
      {a.racine / "sous", GenreEntree::Dossier},
      {a.racine / "lien_dossier", GenreEntree::Dossier},
      {a.racine / "lien_dossier/", GenreEntree::Dossier},
      {a.racine / "lien_fichier", GenreEntree::Fichier},
      {a.racine / "lien_casse", GenreEntree::Absent},
      {a.racine / "lien_zero", GenreEntree::Special},
      {a.racine / "tube", GenreEntree::Special},
      {a.racine / "absent", GenreEntree::Absent},
      {a.racine / "fichier/", GenreEntree::Absent},
      {"/", GenreEntree::Dossier},
  };
  for (const auto& c : cas) EXPECT_EQ(genre_cible(c.chemin), c.genre) << c.chemin;
  EXPECT_TRUE(existe(a.racine / "lien_zero"));
  EXPECT_FALSE(existe(a.racine / "lien_casse"));
  // The last argument chooses whether links are followed: the same path is a file with true and a
  // link with false.
  EXPECT_TRUE(est_genre(a.racine / "lien_fichier", GenreEntree::Fichier, true));
  EXPECT_FALSE(est_genre(a.racine / "lien_fichier", GenreEntree::Fichier, false));
}

TEST(Entrees, DossierVide) {
  Assortiment a;
  fs::create_directory(a.racine / "vide");
  // The result has three states: empty, not empty, or no answer. The EXPECT_EQ lines check the
  // value held, while EXPECT_FALSE below checks that there is no value at all; an answer of "not
  // empty" would fail it.
  EXPECT_EQ(est_dossier_vide(a.racine / "vide"), true);
  EXPECT_EQ(est_dossier_vide(a.racine), false);
  EXPECT_EQ(est_dossier_vide(a.racine / "lien_dossier"), false);
  EXPECT_FALSE(est_dossier_vide(a.racine / "absent"));
  EXPECT_FALSE(est_dossier_vide(a.racine / "fichier"));
}

TEST(Entrees, UnSocketEstSpecial) {
  test::DossierTemporaire tmp;
  const fs::path chemin = tmp / "s";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  // Strictly shorter, to leave room for the final zero that strcpy writes: the address holds a
  // small fixed array, and a long temporary folder could overflow it.
  ASSERT_LT(chemin.native().size(), sizeof adresse.sun_path);
  std::strcpy(adresse.sun_path, chemin.c_str());
  // Binding is what creates the entry on disk; no listen or connection is needed for it to be
  // listed.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
  EXPECT_EQ(genre_entree(chemin), GenreEntree::Special);
  const auto liste = lister_dossier(tmp.chemin());
  ASSERT_TRUE(liste);
  EXPECT_EQ(*liste, (std::vector<Entree>{{"s", GenreEntree::Special, 0}}));
  ::close(fd);
}

TEST(Entrees, ListeAvecGenresEtTailles) {
  Assortiment a;
  auto liste = lister_dossier(a.racine);
  ASSERT_TRUE(liste) << liste.error().message();
  // A folder is read in no set order, so the list is sorted by name before it is compared.
  std::ranges::sort(*liste, {}, &Entree::nom);
  // Only a regular file carries its size: links show 0, not the length of their target's path, and
  // so do folders and the pipe.
  const std::vector<Entree> attendu{
      {"fichier", GenreEntree::Fichier, 5},   {"lien_casse", GenreEntree::Lien, 0},
      {"lien_dossier", GenreEntree::Lien, 0}, {"lien_fichier", GenreEntree::Lien, 0},
      {"lien_zero", GenreEntree::Lien, 0},    {"sous", GenreEntree::Dossier, 0},
      {"tube", GenreEntree::Special, 0},
  };
  EXPECT_EQ(*liste, attendu);
  // The system's own code must come through unchanged, so that a missing folder and a path that is
  // not a folder remain distinct.
  EXPECT_EQ(lister_dossier(a.tmp / "absent").error(), std::error_code(ENOENT, std::system_category()));
  EXPECT_EQ(lister_dossier(a.racine / "fichier").error(), std::error_code(ENOTDIR, std::system_category()));
}

TEST(Entrees, UnArbreSupprimeLaisseIntactCeQueSesLiensVisent) {
  Assortiment a;
  fs::create_directories(a.racine / "sous" / "profond" / "plus");
  // A link two folders down, so that the rule is checked on the descent and not just at the top of
  // the tree.
  fs::create_symlink(a.dehors, a.racine / "sous" / "profond" / "lien");
  ::chmod((a.racine / "sous" / "f").c_str(), 0);  // a read-only file goes too
  // The file without any rights is no obstacle, as unlinking depends on the rights of the folder
  // that holds it.
  EXPECT_FALSE(supprimer_arbre(a.racine));
  EXPECT_FALSE(fs::exists(fs::symlink_status(a.racine)));
  EXPECT_EQ(test::lire_fichier(a.dehors / "precieux"), "ne pas toucher");
  EXPECT_FALSE(supprimer_arbre(a.racine)) << "nothing there is success";
}

TEST(Entrees, UnLienOuUnFichierSupprimeCommeArbreEstDelie) {
  Assortiment a;
  EXPECT_FALSE(supprimer_arbre(a.racine / "lien_dossier"));
  // With its final separator the path would normally lead through the link; the link itself must
  // go, and its target stay.
  EXPECT_FALSE(supprimer_arbre(a.racine / "lien_fichier/"));
  EXPECT_FALSE(supprimer_arbre(a.racine / "tube"));
  EXPECT_FALSE(supprimer_arbre(a.racine / "fichier"));
  // symlink_status looks at the link itself. A plain exists() follows it and would report a
  // surviving broken link as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(a.racine / "lien_dossier")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(a.racine / "lien_fichier")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(a.racine / "tube")));
  EXPECT_EQ(test::lire_fichier(a.dehors / "precieux"), "ne pas toucher");
}

TEST(Entrees, SuppressionDUneEntree) {
  Assortiment a;
  fs::create_directory(a.racine / "vide");
  // "absent" appears in this list but not in the next: deleting what isn't there counts as success
  // and leaves nothing to check.
  for (const char* nom : {"fichier", "lien_dossier", "lien_casse", "tube", "vide", "absent"})
    EXPECT_FALSE(supprimer_entree(a.racine / nom)) << nom;
  for (const char* nom : {"fichier", "lien_dossier", "lien_casse", "tube", "vide"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(a.racine / nom))) << nom;
  // Unlike supprimer_arbre, this doesn't descend: "sous" holds "f", so the call fails and both
  // stay.
  EXPECT_EQ(supprimer_entree(a.racine / "sous"), std::errc::directory_not_empty);
  EXPECT_TRUE(fs::exists(a.racine / "sous" / "f"));
  EXPECT_EQ(test::lire_fichier(a.dehors / "precieux"), "ne pas toucher");
}

TEST(Entrees, RenommerRemplaceUnFichierEtGardeLErreurDuSysteme) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "a", "nouveau");
  test::ecrire_fichier(tmp / "b", "ancien");
  EXPECT_FALSE(renommer(tmp / "a", tmp / "b"));
  EXPECT_EQ(test::lire_fichier(tmp / "b"), "nouveau");
  // The first rename has moved "a" away, so the same source now gives ENOENT, which must not be
  // mistaken for a change of volume.
  const std::error_code absent = renommer(tmp / "a", tmp / "c");
  EXPECT_EQ(absent, std::error_code(ENOENT, std::system_category()));
  EXPECT_FALSE(erreur_autre_volume(absent));
  // The code is built by hand, so this half is checked even where no mount can be made.
  EXPECT_TRUE(erreur_autre_volume(std::error_code(EXDEV, std::system_category())));
}

// Another volume mounted inside the folder: a bind mount of a folder of the
// same file system, which keeps the device number.
struct AvecMontage : ::testing::Test {
  Assortiment a;
  fs::path point = a.racine / "sous" / "monte";
  // Declared after the tree, hence destroyed before the temporary folder it is mounted in. It is
  // optional because creation may fail, and the test is then skipped from SetUp.
  std::optional<test::MontageLie> montage;

  void SetUp() override {
    // A mount needs an existing folder to cover. Once dehors is mounted there, "precieux" shows at
    // both places.
    fs::create_directories(point);
    auto m = test::MontageLie::creer(a.tmp, a.dehors, point);
    if (!m) GTEST_SKIP() << m.error();
    montage.emplace(std::move(*m));
  }
};

TEST_F(AvecMontage, UnVolumeMonteEstUnAutreVolume) {
  // Comparing device numbers would call this an ordinary folder, so the mount itself has to be
  // recognised, with or without a final separator.
  EXPECT_EQ(genre_entree(point), GenreEntree::AutreVolume);
  EXPECT_EQ(genre_entree(point.native() + "/"), GenreEntree::AutreVolume);
  EXPECT_EQ(genre_entree(point / "precieux"), GenreEntree::Fichier);
  auto liste = lister_dossier(a.racine / "sous");
  ASSERT_TRUE(liste);
  std::ranges::sort(*liste, {}, &Entree::nom);
  EXPECT_EQ(*liste,
            (std::vector<Entree>{{"f", GenreEntree::Fichier, 1}, {"monte", GenreEntree::AutreVolume, 0}}));
  EXPECT_EQ(genre_cible(point), GenreEntree::AutreVolume);
  // A link to the mount point is still a Lien when taken as an entry, and becomes AutreVolume once
  // followed.
  fs::create_symlink(point, a.tmp / "vers_monte");
  EXPECT_EQ(genre_cible(a.tmp / "vers_monte"), GenreEntree::AutreVolume);
  EXPECT_EQ(genre_entree(a.tmp / "vers_monte"), GenreEntree::Lien);
  // Inside the mounted volume, its own folders are ordinary again.
  fs::create_directory(a.dehors / "d");
  // Created through dehors and seen through the mount. The special kind belongs to the mount
  // point, not to what lies beneath it.
  EXPECT_EQ(genre_entree(point / "d"), GenreEntree::Dossier);
}

TEST_F(AvecMontage, LaSuppressionNEntreJamaisDansUnAutreVolume) {
  const std::error_code occupe(EBUSY, std::system_category());
  // The mount lies two levels below racine and is met during the descent; the next two calls are
  // given it directly. All three must report EBUSY.
  EXPECT_EQ(supprimer_arbre(a.racine), occupe);
  EXPECT_EQ(supprimer_arbre(point), occupe);
  EXPECT_EQ(supprimer_entree(point), occupe);
  // The same file read through the mount and at its real place: the first also shows that the
  // volume is still mounted.
  EXPECT_EQ(test::lire_fichier(point / "precieux"), "ne pas toucher");
  EXPECT_EQ(test::lire_fichier(a.dehors / "precieux"), "ne pas toucher");
  EXPECT_TRUE(fs::is_directory(point));
}

TEST_F(AvecMontage, UnRenommageVersUnAutreVolumeSeReconnait) {
  // The system refuses a rename between two mounts even when both show one file system. The source
  // must still be there afterwards, since nothing was moved.
  EXPECT_TRUE(erreur_autre_volume(renommer(a.racine / "fichier", point / "fichier")));
  EXPECT_TRUE(fs::exists(a.racine / "fichier"));
}

}  // namespace
}  // namespace lanceur
