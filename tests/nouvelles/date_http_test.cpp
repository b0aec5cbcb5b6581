/*
 * These tests define what lire_date_http takes as an HTTP date and the Unix seconds it returns.
 * The layout is strict, with six fields, a case-sensitive month and a final GMT, but the numbers
 * in it are not range checked and carry over into the next unit. Failure is an empty optional, so
 * -1 stays a valid result.
 */
#include "nouvelles/date_http.h"

#include <gtest/gtest.h>

namespace lanceur {
namespace {

TEST(DateHttp, FormesAcceptees) {
  struct Cas {
    const char* texte;
    std::int64_t attendu;
  };
  // The weekday is not checked, so x will do. Day 0 is the last day of the month before, and hour
  // 24 is midnight of the next day. Signs are accepted: +08:-0:+37 is 08:00:37, which is 2940
  // seconds, or 49 minutes, before the first row.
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
    ASSERT_TRUE(lu.has_value()) << c.texte;
    EXPECT_EQ(*lu, c.attendu) << c.texte;
  }
}

TEST(DateHttp, FormesRefusees) {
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

// The limits of a signed 64-bit integer are still readable numbers, unlike the longer year refused
// above. Just the presence of a result is checked, not its value.
TEST(DateHttp, LesDepassementsTournentSansPlanter) {
  // Wrapping arithmetic: any value is a result, never undefined behaviour.
  EXPECT_TRUE(lire_date_http("x 9223372036854775807 Feb -9223372036854775808 "
                             "9223372036854775807:9223372036854775807:9223372036854775807 GMT")
                  .has_value());
}

}  // namespace
}  // namespace lanceur
