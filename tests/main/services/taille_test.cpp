/*
 * Formats byte counts and decimal numbers and compares the exact text in English and French. The
 * language decides the unit names and the decimal mark through the shared flag ANGLAIS, which the
 * Langue guard sets and then returns to English. The C locale of the process must have no effect;
 * the last test switches it to German to prove this, and has to restore "C" for the tests that
 * follow.
 */
#include "main/services/taille.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "main/services/langue.h"
#include "support/dossier_temporaire.h"
#include "support/environnement.h"
#include "support/processus_test.h"

namespace lanceur {
namespace {

// Sets the language for one test and gives English back afterwards.
class Langue {
 public:
  explicit Langue(bool anglais_) { ANGLAIS = anglais_; }
  // Always goes back to English, not to the former value, so guards must not overlap.
  ~Langue() { ANGLAIS = true; }
};

TEST(FormaterTaille, RangChoisiAvantLArrondi) {
  struct Cas {
    std::uint64_t octets;
    const char* anglais_;
    const char* francais;
  };
  // The unit comes from the exact count and rounding follows, so 999'999 stays in kB and reads
  // 1000 kB rather than 1.0 MB. Ties go to the even digit: 2'500 gives 2 but 3'500 gives 4.
  // Megabytes lose their decimal from 100'000'000 on, again judged before rounding: 99'999'999
  // still reads 100.0 MB.
  const Cas cas[] = {
      {0, "0 bytes", "0 octets"},
      {1, "1 bytes", "1 octets"},
      {999, "999 bytes", "999 octets"},
      {1'000, "1 kB", "1 ko"},
      {1'500, "2 kB", "2 ko"},
      {2'500, "2 kB", "2 ko"},
      {3'500, "4 kB", "4 ko"},
      {999'999, "1000 kB", "1000 ko"},
      {1'000'000, "1.0 MB", "1,0 Mo"},
      {1'250'000, "1.2 MB", "1,2 Mo"},
      {1'350'000, "1.4 MB", "1,4 Mo"},
      {99'999'999, "100.0 MB", "100,0 Mo"},
      {100'000'000, "100 MB", "100 Mo"},
      {150'500'000, "150 MB", "150 Mo"},
      {999'999'999, "1000 MB", "1000 Mo"},
      {1'000'000'000, "1.0 GB", "1,0 Go"},
      {999'999'999'999, "1000.0 GB", "1000,0 Go"},
      {1'000'000'000'000, "1.0 TB", "1,0 To"},
      {1'234'567'890'123, "1.2 TB", "1,2 To"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744.1 TB", "18446744,1 To"},
  };
  for (const Cas& c : cas) {
    {
      // Scoped so that its destructor runs before the French guard sets the flag.
      Langue langue(true);
      EXPECT_EQ(formater_taille(c.octets), c.anglais_) << c.octets;
    }
    Langue langue(false);
    EXPECT_EQ(formater_taille(c.octets), c.francais) << c.octets;
  }
}

TEST(FormaterNombre, ArrondiDuDoubleExactEtMarqueDecimale) {
  EXPECT_EQ(formater_nombre(true, 2.5, 0), "2");
  EXPECT_EQ(formater_nombre(true, 3.5, 0), "4");
  EXPECT_EQ(formater_nombre(true, 1.25, 1), "1.2");
  // The double nearest to 1.05 lies slightly above it, so this is no tie and rounds up. 1.25 is
  // exact, hence a true tie that goes to the even 1.2.
  EXPECT_EQ(formater_nombre(true, 1.05, 1), "1.1");
  EXPECT_EQ(formater_nombre(false, 1.05, 1), "1,1");
  EXPECT_EQ(formater_nombre(false, 1234567.125, 2), "1234567,12");
  EXPECT_EQ(formater_nombre(true, 1e20, 1), "100000000000000000000.0");
}

#ifndef _WIN32  // POSIX locales, made by localedef
// A process whose numeric locale writes a decimal comma (as the window's
// toolkit sets it from LANG=de_DE.UTF-8) still gets "." in English texts.
// The locale is generated into a folder of the test when the system has none.
TEST(FormaterTaille, LaLocaleDuProcessusNeChangeRien) {
  test::DossierTemporaire dossier;
  std::optional<test::VariableEnvironnement> chemin_locales;
  // setlocale both asks and acts: a non-null result means the German locale is already in force.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    const auto r = test::lancer_processus("/usr/bin/localedef",
                                          {"-i", "de_DE", "-f", "UTF-8", (dossier / "de_DE.UTF-8").string()});
    chemin_locales.emplace("LOCPATH", dossier.chemin().string());
    // A failed setlocale leaves the locale unchanged, so skipping here needs no restoring.
    if (r.code != 0 || std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
      GTEST_SKIP() << "no de_DE.UTF-8 locale, and localedef could not make one";
  }
  char avec_virgule[16];
  // A witness: snprintf writes the comma only if the locale really took effect. Without it the
  // test could pass while proving nothing.
  std::snprintf(avec_virgule, sizeof avec_virgule, "%.1f", 2.5);
  const std::string la_locale_ecrit = avec_virgule;
  const std::string taille = formater_taille(2'100'000);
  const std::string nombre = formater_nombre(true, 1234.25, 2);
  std::string francais;
  {
    Langue fr(false);
    francais = formater_taille(107'000'000'000);
  }
  // All results are gathered before this line and checked after it, because a failing ASSERT
  // leaves the function at once and would otherwise leave the German locale to later tests.
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(la_locale_ecrit, "2,5") << "the locale is not in force";
  EXPECT_EQ(taille, "2.1 MB");
  EXPECT_EQ(nombre, "1234.25");
  EXPECT_EQ(francais, "107,0 Go");
}
#endif

}  // namespace
}  // namespace lanceur
