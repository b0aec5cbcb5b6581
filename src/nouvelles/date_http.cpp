/*
 * Cuts the header into words, reads their numbers, counts days and turns them into seconds since
 * 1970. Years are counted from 1 March, which puts the leap day last, so the month offsets in MOIS
 * hold for leap and common years alike. Days come from whole 400-year blocks of 146097 days plus
 * the years, months and days left over. The first word, the weekday, is not looked at. Sums that
 * huge input could overflow go through plus, moins and fois.
 */
#include "nouvelles/date_http.h"

#include <array>
#include <vector>

namespace lanceur {

namespace {

// Days from 1 March to the first of the month, in a year that starts on
// 1 March; January and February belong to the year before.
struct Mois {
  std::string_view nom;
  std::int64_t decalage;
  bool annee_precedente;
};

constexpr std::array<Mois, 12> MOIS{{{"Mar", 0, false},
                                     {"Apr", 31, false},
                                     {"May", 61, false},
                                     {"Jun", 92, false},
                                     {"Jul", 122, false},
                                     {"Aug", 153, false},
                                     {"Sep", 184, false},
                                     {"Oct", 214, false},
                                     {"Nov", 245, false},
                                     {"Dec", 275, false},
                                     {"Jan", 306, true},
                                     {"Feb", 337, true}}};

// The caller only hands visible ASCII and tabs, so these are the white space.
bool est_blanc(char c) { return c == ' ' || c == '\t'; }

// Wrapping arithmetic: signed overflow is undefined in C++, unsigned wraps.
std::int64_t plus(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t moins(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t fois(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// An optional sign then at least one digit, within signed 64 bits.
std::optional<std::int64_t> lire_entier(std::string_view mot) {
  bool negatif = false;
  if (!mot.empty() && (mot.front() == '+' || mot.front() == '-')) {
    negatif = mot.front() == '-';
    mot.remove_prefix(1);
  }
  if (mot.empty()) return std::nullopt;
  // Accumulate as a negative number so that the smallest value fits.
  std::int64_t valeur = 0;
  for (const char c : mot) {
    if (c < '0' || c > '9') return std::nullopt;
    const int chiffre = c - '0';
    // Tested before the step, since signed overflow is undefined. From -922337203685477580, a
    // digit 8 reaches INT64_MIN exactly. A digit 9 moves the limit to -922337203685477579, so the
    // number is refused.
    if (valeur < (INT64_MIN + chiffre) / 10) return std::nullopt;
    valeur = valeur * 10 - chiffre;
  }
  if (negatif) return valeur;
  // 9223372036854775808 without a minus sign has no positive 64-bit form, and negating it would
  // overflow.
  if (valeur == INT64_MIN) return std::nullopt;
  return -valeur;
}

std::int64_t division_plancher(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division drops the fraction towards zero, so a negative inexact quotient is one too high:
  // -1 / 400 gives 0 and becomes -1 here. This keeps yoe between 0 and 399 for years before 0 too.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::optional<std::int64_t> lire_date_http(std::string_view texte) {
  std::vector<std::string_view> mots;
  std::size_t i = 0;
  while (i < texte.size()) {
    while (i < texte.size() && est_blanc(texte[i])) ++i;
    const std::size_t debut = i;
    while (i < texte.size() && !est_blanc(texte[i])) ++i;
    // Only non-empty words are kept, so repeated, leading or trailing blanks don't change the
    // count of six.
    if (i > debut) mots.push_back(texte.substr(debut, i - debut));
  }
  if (mots.size() != 6 || mots[5] != "GMT") return std::nullopt;

  const auto jour = lire_entier(mots[1]);
  const auto annee = lire_entier(mots[3]);
  if (!jour || !annee) return std::nullopt;

  const Mois* mois = nullptr;
  for (const Mois& m : MOIS)
    if (m.nom == mots[2]) mois = &m;
  if (mois == nullptr) return std::nullopt;

  std::array<std::int64_t, 3> hms{};
  std::string_view heure = mots[4];
  for (std::size_t partie = 0; partie < 3; ++partie) {
    const std::size_t deux_points = heure.find(':');
    const bool derniere = partie == 2;
    // The first two parts must be followed by a colon and the third must not, so "12:30" and
    // "1:2:3:4" both fail.
    if (derniere != (deux_points == std::string_view::npos)) return std::nullopt;
    const auto valeur = lire_entier(heure.substr(0, deux_points));
    if (!valeur) return std::nullopt;
    hms[partie] = *valeur;
    if (!derniere) heure.remove_prefix(deux_points + 1);
  }

  const std::int64_t y = mois->annee_precedente ? moins(*annee, 1) : *annee;
  const std::int64_t era = division_plancher(y, 400);
  const std::int64_t yoe = moins(y, fois(400, era));
  std::int64_t jours = fois(146097, era);
  // No term for 400 is needed, as yoe stays below 400. For 1 January 1970, y is 1969, era 4 and
  // yoe 369: 584388 + 134774 days, then 306 for the month and 1 for the day, make 719469.
  jours = plus(jours, 365 * yoe + yoe / 4 - yoe / 100);
  jours = plus(jours, mois->decalage);
  jours = plus(jours, *jour);
  std::int64_t secondes = fois(86400, jours);
  secondes = plus(secondes, fois(3600, hms[0]));
  secondes = plus(secondes, fois(60, hms[1]));
  secondes = plus(secondes, hms[2]);
  // The seconds in 719469 days, the count this formula gives for 1 January 1970, so that date at
  // 0:0:0 yields 0.
  return moins(secondes, 62162121600);
}

}  // namespace lanceur
