#include "systeme/fichiers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <span>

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

// What may stand at a name the launcher writes, planted before each write.
// None is ever written through, opened or waited on: a link's target is
// never created nor changed, and each call runs aside so a pipe that blocks
// shows as a failure instead of a hung test.
struct EntreePlantee {
  const char* nom;
  void (*planter)(const fs::path& chemin, const fs::path& cible);
};

const EntreePlantee ENTREES_PLANTEES[] = {
    {"lien vers un fichier",
     [](const fs::path& chemin, const fs::path& cible) {
       test::ecrire_fichier(cible, "cible");
       fs::create_symlink(cible, chemin);
     }},
    {"lien qui ne mene nulle part",
     [](const fs::path& chemin, const fs::path& cible) { fs::create_symlink(cible, chemin); }},
    {"tube nomme",
     [](const fs::path& chemin, const fs::path&) { ASSERT_EQ(::mkfifo(chemin.c_str(), 0600), 0); }},
    {"lien vers un tube",
     [](const fs::path& chemin, const fs::path& cible) {
       ASSERT_EQ(::mkfifo(cible.c_str(), 0600), 0);
       fs::create_symlink(cible, chemin);
     }},
    {"dossier", [](const fs::path& chemin, const fs::path&) { fs::create_directory(chemin); }},
};

std::error_code erreur_de(const std::expected<FichierEcriture, std::error_code>& ouvert) {
  return ouvert ? std::error_code{} : ouvert.error();
}

// Runs `appel` aside; false when it did not return within the bound (a
// writer opened on `tube` then releases it).
template <typename Appel>
bool sans_attente(Appel appel, const fs::path& tube) {
  auto tache = std::async(std::launch::async, appel);
  if (tache.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
    tache.get();
    return true;
  }
  ::close(::open(tube.c_str(), O_RDWR | O_NONBLOCK));
  tache.get();
  return false;
}

// Whether the planted entry's far end is as planted: a file still holding
// "cible", or nothing at all.
void cible_intacte(const fs::path& cible, const char* cas) {
  std::error_code ec;
  const auto etat = fs::symlink_status(cible, ec);
  if (etat.type() == fs::file_type::regular)
    EXPECT_EQ(test::lire_fichier(cible), "cible") << cas;
  else
    EXPECT_NE(etat.type(), fs::file_type::regular) << cas;
}

TEST(Fichiers, LesEcrituresNeSuiventNiLienNiTube) {
  for (const EntreePlantee& entree : ENTREES_PLANTEES) {
    test::DossierTemporaire tmp;
    const fs::path chemin = tmp / "nom";
    const fs::path cible = tmp / "cible";
    entree.planter(chemin, cible);
    const fs::path tube = fs::is_fifo(cible) ? cible : chemin;
    std::error_code entier, creation, nouveau;
    EXPECT_TRUE(sans_attente([&] { entier = ecrire_fichier_entier(chemin, "ecrit"); }, tube)) << entree.nom;
    EXPECT_TRUE(sans_attente([&] { creation = erreur_de(FichierEcriture::creer(chemin)); }, tube))
        << entree.nom;
    EXPECT_TRUE(sans_attente([&] { nouveau = erreur_de(FichierEcriture::creer_nouveau(chemin)); }, tube))
        << entree.nom;
    EXPECT_TRUE(entier) << entree.nom;
    EXPECT_TRUE(creation) << entree.nom;
    EXPECT_EQ(nouveau, std::errc::file_exists) << entree.nom;
    if (fs::is_symlink(chemin))
      EXPECT_EQ(entier, std::error_code(ELOOP, std::system_category())) << entree.nom;
    else if (fs::is_directory(chemin))
      EXPECT_EQ(entier, std::errc::is_a_directory) << entree.nom;
    else
      EXPECT_EQ(entier, std::errc::invalid_argument) << entree.nom;
    EXPECT_EQ(creation, entier) << entree.nom;
    cible_intacte(cible, entree.nom);
  }
}

// The durable replace takes the temporary name whatever stands there, and
// never writes through it.
TEST(Fichiers, RemplacementSurLeNomTemporaire) {
  for (const EntreePlantee& entree : ENTREES_PLANTEES) {
    test::DossierTemporaire tmp;
    const fs::path temporaire = tmp / "reglage.nouveau";
    const fs::path cible = tmp / "cible";
    test::ecrire_fichier(tmp / "reglage", "ancien");
    entree.planter(temporaire, cible);
    std::error_code erreur;
    EXPECT_TRUE(sans_attente([&] { erreur = remplacer_fichier(tmp / "reglage", temporaire, "nouveau"); },
                             fs::is_fifo(cible) ? cible : temporaire))
        << entree.nom;
    EXPECT_FALSE(erreur) << entree.nom << ": " << erreur.message();
    EXPECT_EQ(test::lire_fichier(tmp / "reglage"), "nouveau") << entree.nom;
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporaire))) << entree.nom;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp / "reglage"))) << entree.nom;
    cible_intacte(cible, entree.nom);
  }
}

// A replace that can't be published leaves the old file and no temporary.
TEST(Fichiers, RemplacementManqueGardeLAncien) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "occupe" / "dedans", "x");
  EXPECT_EQ(remplacer_fichier(tmp / "occupe", tmp / "occupe.nouveau", "nouveau"),
            std::error_code(EISDIR, std::system_category()));
  EXPECT_FALSE(fs::exists(tmp / "occupe.nouveau"));
  EXPECT_EQ(test::lire_fichier(tmp / "occupe" / "dedans"), "x");
  test::ecrire_fichier(tmp / "plein" / "dedans", "x");
  EXPECT_TRUE(remplacer_fichier(tmp / "f", tmp / "plein", "nouveau"));  // a folder in the way stays
  EXPECT_FALSE(fs::exists(tmp / "f"));
}

TEST(Fichiers, DuplicationDUnFichier) {
  test::DossierTemporaire tmp;
  test::ecrire_fichier(tmp / "source", std::string(200'000, 'm'));
  fs::permissions(tmp / "source", fs::perms(0751));
  // A link at the copy's name is replaced, its target left alone.
  test::ecrire_fichier(tmp / "cible", "cible");
  fs::create_symlink(tmp / "cible", tmp / "copie");
  ASSERT_FALSE(dupliquer_fichier(tmp / "source", tmp / "copie"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tmp / "copie")));
  EXPECT_EQ(test::lire_fichier(tmp / "copie"), std::string(200'000, 'm'));
  EXPECT_EQ(fs::status(tmp / "copie").permissions(), fs::perms(0751));
  EXPECT_EQ(test::lire_fichier(tmp / "cible"), "cible");
  // A read-only source gives a copy its owner can still write.
  fs::permissions(tmp / "source", fs::perms(0444));
  ASSERT_FALSE(dupliquer_fichier(tmp / "source", tmp / "copie"));
  EXPECT_EQ(fs::status(tmp / "copie").permissions(), fs::perms(0644));
  // The source is never read through a link, nor when it is a pipe.
  fs::create_symlink(tmp / "source", tmp / "lien");
  EXPECT_EQ(dupliquer_fichier(tmp / "lien", tmp / "autre"), std::error_code(ELOOP, std::system_category()));
  ASSERT_EQ(::mkfifo((tmp / "tube").c_str(), 0600), 0);
  EXPECT_EQ(dupliquer_fichier(tmp / "tube", tmp / "autre"), std::errc::invalid_argument);
  EXPECT_FALSE(fs::exists(tmp / "autre"));
}

TEST(Fichiers, SynchronisationDUnFichierEtDUnDossier) {
  test::DossierTemporaire tmp;
  auto fichier = FichierEcriture::creer(tmp / "f");
  ASSERT_TRUE(fichier);
  EXPECT_FALSE(fichier->ecrire(std::as_bytes(std::span("abc", 3))));
  EXPECT_FALSE(fichier->synchroniser());
  EXPECT_FALSE(fichier->fermer());
  EXPECT_FALSE(synchroniser_dossier(tmp.chemin()));
  EXPECT_EQ(synchroniser_dossier(tmp / "absent"), std::error_code(ENOENT, std::system_category()));
  EXPECT_EQ(synchroniser_dossier(tmp / "f"), std::error_code(ENOTDIR, std::system_category()));
  EXPECT_FALSE(ecrire_fichier_durable(tmp / "marqueur", "m"));
  EXPECT_EQ(test::lire_fichier(tmp / "marqueur"), "m");
}

}  // namespace
}  // namespace lanceur
