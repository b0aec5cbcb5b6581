/*
 * Round trips of whole files, and the exact system error when one can't be read or written.
 * Writing returns an error code, so EXPECT_FALSE means success.
 */
#include "systeme/fichiers.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

TEST(Fichiers, EcritureEtLectureEntieres) {
  test::DossierTemporaire tmp;
  const auto chemin = tmp / "f.txt";
  std::string contenu(200'000, 'a');
  // The explicit length keeps the NUL byte, which would otherwise end the literal; "\r\n" must
  // come back untranslated.
  contenu += std::string("\0\r\n", 3);
  EXPECT_FALSE(ecrire_fichier_entier(chemin, "plus long que la suite"));
  EXPECT_FALSE(ecrire_fichier_entier(chemin, contenu));  // truncates
  EXPECT_EQ(lire_fichier_entier(chemin), contenu);
  EXPECT_FALSE(ecrire_fichier_entier(chemin, ""));
  EXPECT_EQ(lire_fichier_entier(chemin), "");
}

TEST(Fichiers, ErreursDuSysteme) {
  test::DossierTemporaire tmp;
  const std::error_code absent(ENOENT, std::system_category());
  EXPECT_EQ(ecrire_fichier_entier(tmp / "absent" / "f", "x"), absent);
  EXPECT_EQ(lire_fichier_entier(tmp / "absent").error(), absent);
  EXPECT_EQ(ecrire_fichier_entier(tmp.chemin(), "x"), std::error_code(EISDIR, std::system_category()));
  // Linux lets a folder be opened for reading and fails only at the read, so that step's error
  // must be reported too.
  EXPECT_EQ(lire_fichier_entier(tmp.chemin()).error(), std::error_code(EISDIR, std::system_category()));
}

}  // namespace
}  // namespace lanceur
