/*
 * These tests check the properties decouper needs for pieces to be shared between versions of a
 * file. It returns lengths, not offsets, so positions come from adding them up in order. Fixed
 * seeds keep the data, and so the cuts, the same from run to run.
 */
#include "publication/decoupage.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <span>
#include <string>

#include "octets_test.h"

namespace lanceur {
namespace {

const TaillesMorceaux PETITS{4 * 1024, 16 * 1024, 64 * 1024};

// The span doesn't own the bytes: the string must outlive it.
std::span<const std::byte> vue(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

// Gathers the pieces by content, so position is forgotten and identical pieces count once.
std::set<std::string> morceaux(const std::string& donnees, const TaillesMorceaux& tailles) {
  std::set<std::string> resultat;
  std::size_t debut = 0;
  for (std::size_t longueur : decouper(vue(donnees), tailles)) {
    resultat.insert(donnees.substr(debut, longueur));
    debut += longueur;
  }
  return resultat;
}

TEST(Decoupage, LongueursDansLesBornesEtSommeEgaleALaTaille) {
  const std::string donnees = test::octets_aleatoires(2'000'000, 1);
  const auto longueurs = decouper(vue(donnees), PETITS);
  // Even with pieces at the 64 KiB maximum, 2,000,000 bytes need 31 of them.
  ASSERT_GT(longueurs.size(), 20u);
  EXPECT_EQ(std::accumulate(longueurs.begin(), longueurs.end(), std::size_t{0}), donnees.size());
  // The last piece is left out because it holds what remains and may be shorter than the minimum.
  for (std::size_t i = 0; i + 1 < longueurs.size(); ++i) {
    EXPECT_GE(longueurs[i], PETITS.minimum);
    EXPECT_LE(longueurs[i], PETITS.maximum);
  }
  // Normalized chunking keeps the mean near the average asked for.
  const double moyenne = static_cast<double>(donnees.size()) / static_cast<double>(longueurs.size());
  EXPECT_GT(moyenne, PETITS.moyenne * 0.6);
  EXPECT_LT(moyenne, PETITS.moyenne * 2.0);
}

TEST(Decoupage, DonneesCourtesOuUniformes) {
  EXPECT_TRUE(decouper({}, PETITS).empty());
  const std::string court = test::octets_aleatoires(PETITS.minimum, 2);
  EXPECT_EQ(decouper(vue(court), PETITS), std::vector<std::size_t>{PETITS.minimum});
  // Data without any cut point is cut at the maximum.
  const std::string zeros(3 * PETITS.maximum + 5, '\0');
  EXPECT_EQ(decouper(vue(zeros), PETITS),
            (std::vector<std::size_t>{PETITS.maximum, PETITS.maximum, PETITS.maximum, 5}));
}

TEST(Decoupage, UneInsertionNeChangeQueLesMorceauxVoisins) {
  const std::string avant = test::octets_aleatoires(3'000'000, 3);
  std::string apres = avant;
  apres.insert(1'500'000, test::octets_aleatoires(1000, 4));
  const auto anciens = morceaux(avant, PETITS);
  const auto nouveaux = morceaux(apres, PETITS);
  std::size_t communs = 0;
  for (const auto& m : nouveaux) communs += anciens.count(m);
  // At most three old pieces may be lost. The 3 is added on the left because subtracting it from
  // an unsigned size could wrap around.
  EXPECT_GE(communs + 3, anciens.size()) << communs << " of " << anciens.size() << " kept";
  EXPECT_LT(communs, nouveaux.size());
}

}  // namespace
}  // namespace lanceur
