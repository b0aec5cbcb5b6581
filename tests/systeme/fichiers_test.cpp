#include "systeme/fichiers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>

#include "support/dossier_temporaire.h"
#include "systeme/flux_fichier.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t SANS_BORNE = UINT64_MAX;

TEST(Fichiers, TailleDesSeulsFichiersReguliers) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "f", "12345");
  fs::create_symlink(tmp / "f", tmp / "lien");
  ASSERT_EQ(::mkfifo((tmp / "tube").c_str(), 0600), 0);
  EXPECT_EQ(taille_fichier(tmp / "f"), 5u);
  EXPECT_EQ(taille_fichier(tmp / "lien"), 5u) << "links followed";
  EXPECT_EQ(taille_fichier(tmp.chemin()), std::nullopt);
  EXPECT_EQ(taille_fichier(tmp / "tube"), std::nullopt);
  EXPECT_EQ(taille_fichier(tmp / "absent"), std::nullopt);
}

TEST(Fichiers, EcritureEtLectureEntieres) {
  test::DossierTemporaire tmp;
  const auto chemin = tmp / "f.txt";
  std::string contenu(200'000, 'a');
  contenu += std::string("\0\r\n", 3);
  EXPECT_FALSE(ecrire_fichier_entier(chemin, "plus long que la suite"));
  EXPECT_FALSE(ecrire_fichier_entier(chemin, contenu));  // truncates
  EXPECT_EQ(lire_fichier_entier(chemin, SANS_BORNE), contenu);
  EXPECT_FALSE(ecrire_fichier_entier(chemin, ""));
  EXPECT_EQ(lire_fichier_entier(chemin, SANS_BORNE), "");
}

TEST(Fichiers, ErreursDuSysteme) {
  test::DossierTemporaire tmp;
  const std::error_code absent(ENOENT, std::system_category());
  EXPECT_EQ(ecrire_fichier_entier(tmp / "absent" / "f", "x"), absent);
  EXPECT_EQ(lire_fichier_entier(tmp / "absent", SANS_BORNE).error(), absent);
  EXPECT_EQ(ecrire_fichier_entier(tmp.chemin(), "x"), std::error_code(EISDIR, std::system_category()));
  EXPECT_EQ(lire_fichier_entier(tmp.chemin(), SANS_BORNE).error(), std::errc::is_a_directory);
}

// A file where a folder must go is named as what it is: the name is taken.
TEST(Fichiers, CreationDeDossiers) {
  test::DossierTemporaire tmp;
  EXPECT_FALSE(creer_dossiers(tmp / "a/b/c"));
  EXPECT_FALSE(creer_dossiers(tmp / "a/b/c"));  // already there
  EXPECT_TRUE(fs::is_directory(tmp / "a/b/c"));
  test::ecrire_fichier(tmp / "f", "x");
  fs::create_directory_symlink(tmp / "a", tmp / "lien");
  EXPECT_FALSE(creer_dossiers(tmp / "lien/b/d"));
  for (const fs::path& chemin : {tmp / "f", tmp / "f/sous", tmp / "f/sous/encore"}) {
    EXPECT_EQ(creer_dossiers(chemin), std::error_code(EEXIST, std::system_category())) << chemin;
  }
  EXPECT_EQ(test::lire_fichier(tmp / "f"), "x");
}

TEST(Fichiers, LaLectureEntiereSArreteALaBorne) {
  test::DossierTemporaire tmp;
  const std::string contenu(100'000, 'b');
  test::ecrire_fichier(tmp / "f", contenu);
  EXPECT_EQ(lire_fichier_entier(tmp / "f", contenu.size()), contenu);
  EXPECT_EQ(lire_fichier_entier(tmp / "f", contenu.size() - 1).error(), std::errc::file_too_large);
  EXPECT_EQ(lire_fichier_entier(tmp / "f", 0).error(), std::errc::file_too_large);
}

// A pipe with no writer, a link to an endless device and the device itself:
// none is opened, so each answers at once. Each read runs aside so a fault
// shows as a failure instead of a hung test; a writer then releases it.
TEST(Fichiers, SeulUnFichierRegulierEstOuvert) {
  test::DossierTemporaire tmp;
  const fs::path tube = tmp / "tube";
  ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", tmp / "zero");
  fs::create_symlink(tube, tmp / "lien_tube");
  for (const fs::path& chemin : {tube, tmp / "lien_tube", tmp / "zero", fs::path("/dev/zero")}) {
    auto lecture = std::async(std::launch::async, [&] { return lire_fichier_entier(chemin, SANS_BORNE); });
    auto ouverture = std::async(std::launch::async, [&] { return FichierLecture::ouvrir(chemin).error(); });
    const bool a_temps = lecture.wait_for(std::chrono::seconds(10)) == std::future_status::ready &&
                         ouverture.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!a_temps) {
      // Opening for both directions never blocks; closing ends the reads.
      ::close(::open(tube.c_str(), O_RDWR | O_NONBLOCK));
      ADD_FAILURE() << chemin << " blocked";
    }
    const auto lu = lecture.get();
    ASSERT_FALSE(lu) << chemin;
    EXPECT_EQ(lu.error(), std::errc::invalid_argument) << chemin;
    EXPECT_EQ(ouverture.get(), std::errc::invalid_argument) << chemin;
  }
}

TEST(Fichiers, OuvertureEnLecture) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "f", "abc");
  fs::create_symlink(tmp / "f", tmp / "lien");
  for (const fs::path& chemin : {tmp / "f", tmp / "lien"}) {
    auto fichier = FichierLecture::ouvrir(chemin);
    ASSERT_TRUE(fichier) << chemin;
    std::byte tampon[8];
    EXPECT_EQ(fichier->lire(tampon), 3u);
    EXPECT_EQ(fichier->lire(tampon), 0u);
  }
  EXPECT_EQ(FichierLecture::ouvrir(tmp.chemin()).error(), std::errc::is_a_directory);
  EXPECT_EQ(FichierLecture::ouvrir(tmp / "absent").error(), std::error_code(ENOENT, std::system_category()));
}

}  // namespace
}  // namespace lanceur
