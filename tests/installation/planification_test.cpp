/*
 * Checks how an installation is planned: which files must be written, which pieces can be taken
 * from files on disk, which ones remain to download and how much space that needs. The tests build
 * manifests in memory, write files under a temporary game folder, and feed the list of files to
 * write and the index of local pieces into the download list and its sums. Files on disk often
 * disagree with the manifests on purpose, because what is accepted on size alone and what is
 * hashed differ by mode. Many expected values are literal, so piece lengths and their order in the
 * test data matter.
 */
#include "installation/planification.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "main/services/empreinte.h"
#include "support/dossier_temporaire.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;

// A manifest entry whose content is the concatenation of `morceaux`; each
// piece's `z` is its length plus one so that sums of `z` and `t` differ.
Fichier fichier(std::string chemin, std::initializer_list<std::string> morceaux) {
  Fichier f{std::move(chemin), 0, "", {}};
  std::string contenu;
  for (const std::string& m : morceaux) {
    f.morceaux.push_back({calculer_empreinte(m), m.size(), m.size() + 1});
    contenu += m;
  }
  // Size and digest come from the joined pieces, so the same text written to disk passes both the
  // size check and the hash check. For "AAAA" and "BBB" the size is 7, while the pieces' `z`
  // values add up to 9.
  f.taille = contenu.size();
  f.sha256 = calculer_empreinte(contenu);
  return f;
}

// Gives the bytes to put on disk for an entry built by `fichier` from the same pieces, in the same
// order.
std::string contenu(std::initializer_list<std::string> morceaux) {
  std::string c;
  for (const std::string& m : morceaux) c += m;
  return c;
}

// Reduces a list to its paths so that one comparison checks content, order and duplicates
// together.
std::vector<std::string> chemins(const std::vector<Fichier>& fichiers) {
  std::vector<std::string> r;
  for (const Fichier& f : fichiers) r.push_back(f.chemin);
  return r;
}

std::vector<std::string> empreintes(const std::vector<Morceau>& morceaux) {
  std::vector<std::string> r;
  for (const Morceau& m : morceaux) r.push_back(m.h);
  return r;
}

// `tmp` must stay declared first: members are initialised in declaration order and both paths are
// built from it. GoogleTest creates a new fixture for each test, so files written by one test do
// not reach the next. The piece cache lies inside the game folder.
class Planification : public ::testing::Test {
 protected:
  test::DossierTemporaire tmp;
  fs::path jeu = tmp / "jeu";
  fs::path cache = jeu / "lanceur-telechargement";
};

TEST_F(Planification, PremiereInstallationSansCopieInstallee) {
  Manifeste serveur{"jeu", "2", "", "a", {fichier("a", {"AAAA", "BBB"}), fichier("d/b", {"CC", "AAAA"})}};
  // An intact file already in place, but no installed copy.
  test::ecrire_fichier(jeu / "a", contenu({"AAAA", "BBB"}));

  // "a" is listed although its bytes are right: outside repair mode a file is skipped only if the
  // installed copy has an entry for it, and here there is no copy.
  const auto a_ecrire = lister_fichiers_a_ecrire(jeu, std::nullopt, serveur.fichiers, false);
  ASSERT_TRUE(a_ecrire.has_value());
  EXPECT_EQ(chemins(*a_ecrire), (std::vector<std::string>{"a", "d/b"}));

  // The index does use "a", through the server's entry, since its size fits. "d/b" is not on disk
  // and adds nothing, which leaves AAAA at offset 0 and BBB at offset 4, length 3.
  const IndexMorceaux index = indexer_morceaux_locaux(jeu, std::nullopt, serveur);
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at(calculer_empreinte("BBB")), (MorceauLocal{jeu / "a", 4, 3}));

  // AAAA is wanted by both files but is found in the index, so CC alone remains. Its `z` is 2 + 1
  // = 3, the first term of the sum below; 7 and 6 are the full sizes of the two files.
  const auto pieces = lister_morceaux_a_telecharger(*a_ecrire, index, cache);
  EXPECT_EQ(empreintes(pieces), (std::vector<std::string>{calculer_empreinte("CC")}));
  // Each file counts whole; only the missing piece's z is downloaded.
  EXPECT_EQ(calculer_besoin(*a_ecrire, pieces), 3u + 7u + 6u + MARGE_ESPACE);
}

TEST_F(Planification, ModeNormalSeFieALaCopieInstallee) {
  const Fichier a = fichier("a", {"AAAA"});
  const Fichier b = fichier("b", {"BBBB"});
  const Fichier c = fichier("c", {"CCCC"});
  Fichier b_nouveau = fichier("b", {"bbbb"});
  Manifeste local{"jeu", "1", "", "a", {a, b, c}};
  Manifeste serveur{"jeu", "2", "", "a", {a, b_nouveau, c, fichier("e", {"EE"})}};
  test::ecrire_fichier(jeu / "a", "XXXX");  // changed on disk, same size
  test::ecrire_fichier(jeu / "b", "BBBB");
  test::ecrire_fichier(jeu / "c", "CCC");  // wrong size

  // "a" is left out although it holds XXXX: its digest is the same in both manifests and its 4
  // bytes match, so its content is not read. "b" has the right size but a new digest, "c" has 3
  // bytes instead of 4, and "e" is new.
  const auto normal = lister_fichiers_a_ecrire(jeu, local, serveur.fichiers, false);
  ASSERT_TRUE(normal.has_value());
  EXPECT_EQ(chemins(*normal), (std::vector<std::string>{"b", "c", "e"}));

  // Repair mode hashes what is on disk, so the altered "a" joins the list. The installed copy no
  // longer excuses it.
  const auto reparation = lister_fichiers_a_ecrire(jeu, local, serveur.fichiers, true);
  ASSERT_TRUE(reparation.has_value());
  EXPECT_EQ(chemins(*reparation), (std::vector<std::string>{"a", "b", "c", "e"}));

  // With an empty installed copy, every present file is to write.
  const auto vide = lister_fichiers_a_ecrire(jeu, Manifeste{}, serveur.fichiers, false);
  // "a" and "b" have the right size, yet no entry of the installed copy vouches for them. An empty
  // manifest thus acts like a missing one here.
  EXPECT_EQ(chemins(*vide), (std::vector<std::string>{"a", "b", "c", "e"}));
}

TEST_F(Planification, ReparationCompareLeTexteExactDeLEmpreinte) {
  Fichier a = fichier("a", {"AAAA"});
  test::ecrire_fichier(jeu / "a", "AAAA");
  EXPECT_TRUE(lister_fichiers_a_ecrire(jeu, std::nullopt, {a}, true)->empty());
  // Digests are compared as text, not as hexadecimal values: the same digest in capitals counts as
  // a mismatch and the intact file is listed. The cast to unsigned char keeps `toupper` within its
  // valid range.
  for (char& c : a.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(lister_fichiers_a_ecrire(jeu, std::nullopt, {a}, true)->size(), 1u);
}

// Files are hashed several at a time; the list still follows the server's
// order, whichever file's hash ends first (large and small files alternate).
TEST_F(Planification, ReparationGardeLOrdreDuServeur) {
  std::vector<Fichier> serveur;
  std::vector<std::string> abimes;
  for (int i = 0; i < 60; ++i) {
    const std::string nom = fmt::format("d{}/f{}", i % 4, i);
    const std::string octets(i % 3 == 0 ? 3'000'000 : 100 + i, static_cast<char>('a' + i % 26));
    serveur.push_back(fichier(nom, {octets}));
    std::string sur_disque = octets;
    // Flipping one bit of the last byte keeps the size unchanged, so only a hash of the whole file
    // can reveal the damage.
    if (i % 7 == 3) {
      sur_disque.back() ^= 1;
      abimes.push_back(nom);
    }
    // The else branch skips files already recorded as damaged. For i = 38 both conditions hold (38
    // % 7 = 3 and 38 % 11 = 5): the file is never written, and without that test its name would be
    // expected twice.
    if (i % 11 != 5) {
      test::ecrire_fichier(jeu / nom, sur_disque);
    } else if (i % 7 != 3) {
      abimes.push_back(nom);  // missing
    }
  }
  const auto r = lister_fichiers_a_ecrire(jeu, std::nullopt, serveur, true);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(chemins(*r), abimes);
}

TEST_F(Planification, UnDossierNEstJamaisUnFichierPresentUnLienSi) {
  fs::create_directories(jeu / "a");
  // The entry has size 0, so a size comparison alone might accept the folder standing at "a". It
  // must be listed in both modes.
  const Fichier a = fichier("a", {""});
  Manifeste local{"jeu", "1", "", "a", {a}};
  EXPECT_FALSE(est_fichier_de_taille(jeu / "a", 0));
  test::ecrire_fichier(tmp / "cible", "abc");
  fs::create_symlink(tmp / "cible", jeu / "lien");
  // The link is followed: the size compared is the target's 3 bytes, not that of the link itself.
  EXPECT_TRUE(est_fichier_de_taille(jeu / "lien", 3));
  EXPECT_FALSE(est_fichier_de_taille(jeu / "lien", 4));
  EXPECT_EQ(lister_fichiers_a_ecrire(jeu, local, {a}, false)->size(), 1u);
  EXPECT_EQ(lister_fichiers_a_ecrire(jeu, local, {a}, true)->size(), 1u);
}

TEST_F(Planification, UnCheminRefuseArreteLaListe) {
  // The error names the first refused path in the server's order, so "/c" is not reported, and the
  // valid "ok" before it yields no partial list.
  const auto r = lister_fichiers_a_ecrire(
      jeu, std::nullopt, {fichier("ok", {"x"}), fichier("a/../b", {"y"}), fichier("/c", {"z"})}, false);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "path refused: a/../b");
  // The index skips refused paths silently.
  Manifeste serveur{"jeu", "2", "", "a", {fichier("../x", {"x"})}};
  EXPECT_TRUE(indexer_morceaux_locaux(jeu, std::nullopt, serveur).empty());
}

TEST_F(Planification, IndexLocalPuisServeurPremierGagne) {
  const Fichier vieux = fichier("vieux", {"PP", "QQQ"});
  const Fichier a_local = fichier("a", {"RR"});
  const Fichier a_serveur = fichier("a", {"SS"});
  const Fichier autre = fichier("autre", {"QQQ", "TT"});
  Manifeste local{"jeu", "1", "", "a", {vieux, a_local}};
  Manifeste serveur{"jeu", "2", "", "a", {a_serveur, autre}};
  test::ecrire_fichier(jeu / "vieux", "PPQQQ");
  test::ecrire_fichier(jeu / "a", "SS");  // already new content, but listed with another sha256
  test::ecrire_fichier(jeu / "autre", "QQQTT");

  // Local entries are taken first, so QQQ keeps its place in "vieux" at offset 2 although "autre"
  // also starts with it. TT comes from "autre" at offset 3, after the 3 bytes of QQQ.
  const IndexMorceaux index = indexer_morceaux_locaux(jeu, local, serveur);
  EXPECT_EQ(index.at(calculer_empreinte("QQQ")), (MorceauLocal{jeu / "vieux", 2, 3}));
  EXPECT_EQ(index.at(calculer_empreinte("TT")), (MorceauLocal{jeu / "autre", 3, 2}));
  // "a" is indexed from the local entry (its RR piece) but never from the server's.
  EXPECT_EQ(index.at(calculer_empreinte("RR")), (MorceauLocal{jeu / "a", 0, 2}));
  // The server's entry for "a" is passed over because its digest differs from the local one, even
  // though the disk already holds SS. An index entry rests on a manifest and a file size, not on
  // bytes read: RR is placed in a file that contains SS.
  EXPECT_FALSE(index.contains(calculer_empreinte("SS")));
  // The four are PP, QQQ, RR and TT.
  EXPECT_EQ(index.size(), 4u);
}

// Limited to the pieces of the files to write, the index gives each the
// place the whole index gives it, and holds nothing else.
TEST_F(Planification, IndexLimiteAuxMorceauxDesFichiersAEcrire) {
  const Fichier vieux = fichier("vieux", {"PP", "QQQ"});
  const Fichier autre = fichier("autre", {"QQQ", "TT"});
  Manifeste local{"jeu", "1", "", "a", {vieux}};
  Manifeste serveur{"jeu", "2", "", "a", {autre, fichier("neuf", {"TT", "QQQ", "UU"})}};
  test::ecrire_fichier(jeu / "vieux", "PPQQQ");
  test::ecrire_fichier(jeu / "autre", "QQQTT");
  const IndexMorceaux tout = indexer_morceaux_locaux(jeu, local, serveur);
  const std::vector<Fichier> a_ecrire{serveur.fichiers[1]};
  // "neuf" needs TT, QQQ and UU. UU is in no file on disk and PP is not needed, so two entries
  // remain.
  const IndexMorceaux utile = indexer_morceaux_locaux(jeu, local, serveur, a_ecrire);
  EXPECT_EQ(utile.size(), 2u);
  for (const std::string& h : {calculer_empreinte("TT"), calculer_empreinte("QQQ")})
    EXPECT_EQ(utile.at(h), tout.at(h));
  // An empty list of files limits the index to nothing; it does not mean "no limit", unlike
  // leaving the argument out.
  EXPECT_TRUE(indexer_morceaux_locaux(jeu, local, serveur, {}).empty());
}

TEST_F(Planification, MorceauxATelechargerUneFoisHorsIndexEtCache) {
  const std::vector<Fichier> a_ecrire{fichier("a", {"11", "22", "11", "33"}),
                                      fichier("b", {"22", "44", "55"})};
  IndexMorceaux index{{calculer_empreinte("33"), MorceauLocal{jeu / "x", 0, 2}}};
  // Anything named <h>.zst counts as cached, even empty or a folder.
  test::ecrire_fichier(cache / (calculer_empreinte("44") + ".zst"), "");
  fs::create_directories(cache / (calculer_empreinte("55") + ".zst"));

  // 11 and 22 are kept once each, in order of first use, although 11 repeats within "a" and 22
  // returns in "b". 33 is dropped by the index, 44 and 55 by the cache.
  const auto pieces = lister_morceaux_a_telecharger(a_ecrire, index, cache);
  EXPECT_EQ(empreintes(pieces),
            (std::vector<std::string>{calculer_empreinte("11"), calculer_empreinte("22")}));
  EXPECT_EQ(taille_a_telecharger(pieces), 6u);
  // Two pieces with a `z` of 3 give 6; the files count for 8 and 6 bytes, repeated pieces
  // included.
  EXPECT_EQ(calculer_besoin(a_ecrire, pieces), 6u + 8u + 6u + MARGE_ESPACE);
}

TEST_F(Planification, BesoinNulSansFichierEtBorne) {
  // With no file to write, even the fixed margin is dropped.
  EXPECT_EQ(calculer_besoin({}, {}), 0u);
  Fichier enorme = fichier("a", {"x"});
  enorme.taille = UINT64_MAX - 10;
  // UINT64_MAX - 10 plus 50 would wrap around to a tiny need; the sum stops at the maximum
  // instead.
  EXPECT_EQ(calculer_besoin({enorme}, {{"h", 1, 50}}), UINT64_MAX);
}

// The state query's sums come without copies, and match the listing's.
TEST_F(Planification, LesBesoinsSontCeuxDeLaListe) {
  const Fichier vieux = fichier("vieux", {"PP", "QQQ"});
  const Fichier present = fichier("present", {"RR"});
  const Fichier neuf = fichier("neuf", {"QQQ", "11", "22", "11"});
  const Fichier cache_seul = fichier("cache", {"22", "44"});
  test::ecrire_fichier(jeu / "vieux", "PPQQQ");
  test::ecrire_fichier(jeu / "present", "RR");
  test::ecrire_fichier(cache / (calculer_empreinte("44") + ".zst"), "");
  const Manifeste local{"jeu", "1", "", "a", {vieux, present}};
  const Manifeste serveur{"jeu", "2", "", "a", {present, neuf, cache_seul, fichier("neuf", {"55"})}};
  // With the installed copy, QQQ is found in "vieux" and 11, 22 and 55 are downloaded: 3 + 3 + 3 =
  // 9. Without it, no manifest mentions "vieux", so QQQ is downloaded too and the total is 9 + 4 =
  // 13.
  for (const std::optional<Manifeste>& l : {std::optional<Manifeste>(local), std::optional<Manifeste>()}) {
    SCOPED_TRACE(l ? "installed copy" : "none");
    const auto a_ecrire = lister_fichiers_a_ecrire(jeu, l, serveur.fichiers, false);
    ASSERT_TRUE(a_ecrire.has_value());
    const auto pieces =
        lister_morceaux_a_telecharger(*a_ecrire, indexer_morceaux_locaux(jeu, l, serveur), cache);
    const auto besoins = evaluer_besoins(jeu, l, serveur, cache);
    ASSERT_TRUE(besoins.has_value());
    EXPECT_EQ(besoins->a_telecharger, taille_a_telecharger(pieces));
    EXPECT_EQ(besoins->besoin, calculer_besoin(*a_ecrire, pieces));
    EXPECT_GT(besoins->a_telecharger, 0u);
  }
  // Nothing to write: nothing needed. A refused path: its text.
  EXPECT_EQ(evaluer_besoins(jeu, local, Manifeste{"jeu", "2", "", "a", {present}}, cache)->besoin, 0u);
  EXPECT_EQ(
      evaluer_besoins(jeu, local, Manifeste{"jeu", "2", "", "a", {fichier("a//b", {"x"})}}, cache).error(),
      "path refused: a//b");
}

TEST_F(Planification, CheminEnDoubleDonneDeuxEntrees) {
  const Fichier a = fichier("a", {"AA"});
  const auto r = lister_fichiers_a_ecrire(jeu, std::nullopt, {a, a}, false);
  EXPECT_EQ(r->size(), 2u);
  // Both entries are kept in the list, but their common piece is downloaded once.
  EXPECT_EQ(lister_morceaux_a_telecharger(*r, {}, cache).size(), 1u);
}

// Names that Windows takes for one file are distinct files here, and stay
// so: nothing is refused for trailing dots or spaces, or for letter case.
TEST_F(Planification, NomsDistinctsParLeurTexteIci) {
  const auto r = lister_fichiers_a_ecrire(jeu, std::nullopt,
                                          {fichier("a.", {"1"}), fichier("a", {"2"}), fichier("b ", {"3"}),
                                           fichier("b", {"4"}), fichier("C", {"5"}), fichier("c", {"6"})},
                                          false);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(chemins(*r), (std::vector<std::string>{"a.", "a", "b ", "b", "C", "c"}));
}

}  // namespace
}  // namespace lanceur
