/*
 * These tests fix how byte counts and decimal numbers are turned into text in English and French.
 * formater_taille reads the global ANGLAIS, which the Langue guard sets for a scope, while
 * formater_nombre takes the language as an argument. Both tables lean on values at the edge of a
 * unit or of a rounding step.
 */
#include "main/services/taille.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "main/services/langue.h"

namespace lanceur {
namespace {

// Sets the language for one test and gives English back afterwards.
class Langue {
 public:
  explicit Langue(bool anglais_) { ANGLAIS = anglais_; }
  // Puts back true and not the earlier value, so nested guards would not restore an outer French
  // setting.
  ~Langue() { ANGLAIS = true; }
};

TEST(FormaterTaille, RangChoisiAvantLArrondi) {
  struct Cas {
    std::uint64_t octets;
    const char* anglais_;
    const char* francais;
  };
  // The unit comes from the unrounded count: 999'999 is still in kB and 999.999 rounds to 1000.
  // Below 100 MB one decimal is kept, so 99'999'999 gives 100.0 while 100'000'000 gives 100. Exact
  // ties go to the even digit: 2.5 gives 2 and 3.5 gives 4.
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
      // The inner block ends this guard before the French one is built; otherwise its destructor
      // would run last.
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
  // The double nearest to 1.05 lies slightly above it, so it rounds up to 1.1, whereas 1.25 is
  // exact and its tie goes to the even 1.2.
  EXPECT_EQ(formater_nombre(true, 1.05, 1), "1.1");
  EXPECT_EQ(formater_nombre(false, 1.05, 1), "1,1");
  EXPECT_EQ(formater_nombre(false, 1234567.125, 2), "1234567,12");
  EXPECT_EQ(formater_nombre(true, 1e20, 1), "100000000000000000000.0");
}

}  // namespace
}  // namespace lanceur
