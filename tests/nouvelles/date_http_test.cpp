/*
 * Reads the text of an HTTP Date header into seconds since 1 January 1970 UTC, with an empty
 * optional for a text it refuses. The reader is lenient on values and strict on form: days and
 * hours out of range carry over, while the month name, the final GMT and the three-part time must
 * be exact. The tables pin both sides of that line, and the last test the largest numbers.
 */
#include "nouvelles/date_http.h"

#include <gtest/gtest.h>

#include <string>

namespace lanceur {
namespace {

TEST(DateHttp, FormesAcceptees) {
  struct Cas {
    const char* texte;
    std::int64_t attendu;
  };
  // Carrying works by plain addition: day 32 of January is 31 days after the 1st, so 1 February,
  // and day 0 of March is the last of February. Signs are accepted, so +08:-0:+37 means 08:00:37,
  // 2940 seconds before 08:49:37. The weekday is not checked, as "x," shows.
  const Cas cas[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Sun, 32 Jan 2025 00:00:00 GMT", 1738368000},  // 1 February 2025
      {"Sun, 06 Nov 1994 24:00:00 GMT", 784166400},   // 7 November 1994
      {"Sat, 01 Mar 2025 00:00:00 GMT", 1740787200},
      {"x, 00 Mar 2024 00:00:00 GMT", 1709164800},  // 29 February 2024
      {"Sun,  06 Nov\t1994 08:49:37   GMT", 784111777},
      {"  Sun, 06 Nov 1994 08:49:37 GMT\t", 784111777},
      {"Sun, +06 Nov +1994 +08:-0:+37 GMT", 784108837},
      {"Wed, 31 Dec 1969 23:59:59 GMT", -1},
  };
  for (const Cas& c : cas) {
    const auto lu = lire_date_http(c.texte);
    // Dates before 1970 are negative, so -1 is a valid result and only the optional tells failure.
    ASSERT_TRUE(lu.has_value()) << c.texte;
    EXPECT_EQ(*lu, c.attendu) << c.texte;
  }
}

// Every month's offset: the first of each month in a leap year and the 28th
// at noon in a common one (values from the C library's calendar).
TEST(DateHttp, ChaqueMoisDeLAnnee) {
  struct Cas {
    const char* mois;
    std::int64_t premier_2024;
    std::int64_t vingt_huit_2025_midi;
  };
  // February shows the leap day: its first and that of March are 2505600 s apart in 2024, 29 days,
  // while the 28ths are 2419200 s apart in 2025, 28 days.
  const Cas cas[] = {
      {"Jan", 1704067200, 1738065600}, {"Feb", 1706745600, 1740744000}, {"Mar", 1709251200, 1743163200},
      {"Apr", 1711929600, 1745841600}, {"May", 1714521600, 1748433600}, {"Jun", 1717200000, 1751112000},
      {"Jul", 1719792000, 1753704000}, {"Aug", 1722470400, 1756382400}, {"Sep", 1725148800, 1759060800},
      {"Oct", 1727740800, 1761652800}, {"Nov", 1730419200, 1764331200}, {"Dec", 1733011200, 1766923200},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(lire_date_http(std::string("Mon, 01 ") + c.mois + " 2024 00:00:00 GMT"), c.premier_2024)
        << c.mois;
    EXPECT_EQ(lire_date_http(std::string("Mon, 28 ") + c.mois + " 2025 12:00:00 GMT"), c.vingt_huit_2025_midi)
        << c.mois;
  }
}

TEST(DateHttp, FormesRefusees) {
  // The older RFC 850 and asctime forms are refused as well. A sign needs at least one digit after
  // it, and the twenty-digit year does not fit in 64 bits, unlike the extremes of the next test.
  for (const char* texte : {
           "Sun, 06 nov 1994 08:49:37 GMT",
           "Sun, 06 Nov 1994 08:49:37 GMT x",
           "Sunday, 06-Nov-94 08:49:37 GMT",
           "Sun Nov  6 08:49:37 1994",
           "Sun, 06 Nov 1994 08:49:37 UTC",
           "Sun, 06 Nov 1994 08:49 GMT",
           "Sun, 06 Nov 1994 08:49:37:1 GMT",
           "Sun, 06 Nov 1994 08::37 GMT",
           "Sun, + Nov 1994 08:49:37 GMT",
           "Sun, 6a Nov 1994 08:49:37 GMT",
           "Sun, 06 Nov 99999999999999999999 08:49:37 GMT",
           "",
       }) {
    EXPECT_FALSE(lire_date_http(texte).has_value()) << texte;
  }
}

TEST(DateHttp, LesDepassementsTournentSansPlanter) {
  // Wrapping arithmetic: any value is a result, never undefined behaviour.
  EXPECT_TRUE(lire_date_http("x 9223372036854775807 Feb -9223372036854775808 "
                             "9223372036854775807:9223372036854775807:9223372036854775807 GMT")
                  .has_value());
}

}  // namespace
}  // namespace lanceur
