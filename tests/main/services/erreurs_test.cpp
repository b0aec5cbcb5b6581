/*
 * Turns std::error_code and exception objects into text for the user and checks the wording.
 * Common file errors get a fixed phrase in the language chosen by ANGLAIS, a flag shared by the
 * whole process. Other system codes keep the C library's text plus their number, whatever the
 * language. A test that builds no Langue guard counts on the flag being true, which is why the
 * guard puts it back.
 */
#include "main/services/erreurs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ios>
#include <new>
#include <stdexcept>

#include "main/services/langue.h"
#include "main/services/message_exception.h"

namespace lanceur {
namespace {

// The destructor writes true, not the value found at construction. Guards therefore must not
// overlap: the first one destroyed would switch the other to English.
class Langue {
 public:
  explicit Langue(bool anglais_) { ANGLAIS = anglais_; }
  ~Langue() { ANGLAIS = true; }
};

std::error_code systeme(int code) { return {code, std::system_category()}; }

TEST(DecrireErreurFichier, PhrasesDesCausesCourantes) {
  struct Cas {
    int code;
    const char* anglais_;
    const char* francais;
  };
  const Cas cas[] = {
      {ENOENT, "file or folder not found", "fichier ou dossier introuvable"},
      {ENOTDIR, "file or folder not found", "fichier ou dossier introuvable"},
      {EACCES, "access denied", "accès refusé"},
      {EPERM, "access denied", "accès refusé"},
      {EROFS, "access denied", "accès refusé"},
      {ENXIO, "the drive isn't ready", "le disque n'est pas prêt"},
      {ENODEV, "the drive isn't ready", "le disque n'est pas prêt"},
      {ENOMEDIUM, "the drive isn't ready", "le disque n'est pas prêt"},
      {EBUSY, "the file is used by another program", "le fichier est utilisé par un autre programme"},
      {ETXTBSY, "the file is used by another program", "le fichier est utilisé par un autre programme"},
      {ENOSPC, "the drive is full", "le disque est plein"},
      {EDQUOT, "the drive is full", "le disque est plein"},
  };
  for (const Cas& c : cas) {
    {
      // The inner block destroys this guard before the French one is built.
      Langue langue(true);
      EXPECT_EQ(decrire_erreur_fichier(systeme(c.code)), c.anglais_) << c.code;
    }
    Langue langue(false);
    EXPECT_EQ(decrire_erreur_fichier(systeme(c.code)), c.francais) << c.code;
  }
}

TEST(DecrireErreurFichier, AutreCodeDonneLeTexteDuSysteme) {
  const std::string attendu = std::string(std::strerror(EINTR)) + " (os error 4)";
  // strerror follows the message locale of the process, so its wording is pinned before the loop
  // relies on it.
  EXPECT_EQ(attendu, "Interrupted system call (os error 4)");
  for (const bool anglais_ : {true, false}) {
    Langue langue(anglais_);
    EXPECT_EQ(decrire_erreur_fichier(systeme(EINTR)), attendu);
    EXPECT_EQ(texte_erreur(systeme(EINTR)), attendu);
  }
}

TEST(DecrireErreurFichier, ErreursDuSystemeDeFichiersReconnues) {
  // std::filesystem reports errno values in the generic category.
  std::error_code ec;
  (void)std::filesystem::file_size("/nonexistent-lanceur/x", ec);
  // Without an error here, the two checks below would examine an empty code.
  ASSERT_TRUE(ec);
  EXPECT_EQ(decrire_erreur_fichier(ec), "file or folder not found");
  EXPECT_EQ(texte_erreur(ec), "No such file or directory (os error 2)");
}

TEST(TexteErreur, ErreurSansCodeDuSysteme) {
  // io_errc::stream has the value 1, which is also EPERM on Linux, but in the iostream category.
  // Judged by number alone it would read "access denied", so the category has to count too.
  const auto erreur = std::make_error_code(std::io_errc::stream);
  EXPECT_EQ(texte_erreur(erreur), erreur.message());
  EXPECT_EQ(decrire_erreur_fichier(erreur), erreur.message());
  EXPECT_EQ(texte_erreur(erreur).find("os error"), std::string::npos);
}

// What escapes an operation never shows a type name inside a sentence.
TEST(MessageException, JamaisUnNomDeType) {
  EXPECT_STREQ(message_exception(std::bad_alloc()), "out of memory");
  // bad_array_new_length derives from bad_alloc, so one test on the base class can cover both.
  EXPECT_STREQ(message_exception(std::bad_array_new_length()), "out of memory");
  EXPECT_STREQ(message_exception(std::runtime_error("disk on fire")), "disk on fire");
  EXPECT_EQ(message_exception(std::bad_function_call()), nullptr);
  // The what() text decides as well as the type: a runtime_error passes its sentence on, while a
  // text that is itself a type name gives null. Callers must handle that null.
  EXPECT_EQ(message_exception(std::logic_error("std::logic_error")), nullptr);
  EXPECT_EQ(message_exception(std::runtime_error("")), nullptr);
}

}  // namespace
}  // namespace lanceur
