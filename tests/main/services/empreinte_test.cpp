/*
 * Checks SHA-256 digests of text in memory, of data fed in pieces and of files. The in-memory
 * function is compared with fixed digests first, then serves as the reference for the other two.
 * The file function reports the size of each block through its callback and returns an empty
 * optional for a folder, a missing path, a pipe or a device.
 */
#include "main/services/empreinte.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dossier_temporaire.h"
#ifndef _WIN32
#include <sys/stat.h>

#include "support/sans_blocage.h"
#endif

namespace lanceur {
namespace {

constexpr const char* VIDE = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Empreinte, TexteDUnCondenseFini) {
  Sha256 octets;
  // Each byte AB must give the two lower-case digits "ab", 64 characters in all.
  octets.fill(0xAB);
  std::string attendu;
  for (int i = 0; i < 32; ++i) attendu += "ab";
  EXPECT_EQ(hexa_sha256(octets), attendu);
  EXPECT_EQ(calculer_empreinte(std::string_view{}), VIDE);
  EXPECT_EQ(calculer_empreinte(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Empreinte, FichierLuParBlocs) {
  test::DossierTemporaire dossier;
  struct Cas {
    std::size_t taille;
    std::vector<std::uint64_t> blocs;
  };
  // Sizes at the block's edges: an empty file makes no callback, a file of exactly one block makes
  // one without a final call for 0 bytes, and one byte more makes a second call with 1.
  for (const Cas& cas :
       {Cas{0, {}}, Cas{TAILLE_BLOC, {TAILLE_BLOC}}, Cas{TAILLE_BLOC + 1, {TAILLE_BLOC, 1}}}) {
    const std::string contenu(cas.taille, 'x');
    auto chemin = dossier / "f";
    chemin += std::to_string(cas.taille);
    test::ecrire_fichier(chemin, contenu);
    std::vector<std::uint64_t> vus;
    const auto empreinte = calculer_empreinte_fichier(chemin, [&](std::uint64_t n) { vus.push_back(n); });
    ASSERT_TRUE(empreinte.has_value()) << cas.taille;
    EXPECT_EQ(*empreinte, calculer_empreinte(contenu));
    EXPECT_EQ(vus, cas.blocs) << cas.taille;
  }
}

TEST(Empreinte, CondenseNourriParMorceaux) {
  // A digest fed in uneven pieces equals the one-pass digest, and a file of
  // several blocks reports each block's count in order.
  std::string contenu(2 * TAILLE_BLOC + 5, '\0');
  // The bytes vary with their position (index 3 gives 22), so a block skipped or read out of order
  // would change the digest.
  for (std::size_t i = 0; i < contenu.size(); ++i) contenu[i] = static_cast<char>(i * 7 + i / 3);
  CalculSha256 calcul;
  // The pieces measure 1, 4, 13, 40 and so on, starting at 0, 1, 5, 18. The start must advance
  // before the step grows, or the pieces would leave gaps; substr shortens the last one.
  for (std::size_t debut = 0, pas = 1; debut < contenu.size(); debut += pas, pas = pas * 3 + 1)
    calcul.ajouter(std::string_view(contenu).substr(debut, pas));
  EXPECT_EQ(hexa_sha256(calcul.terminer()), calculer_empreinte(contenu));

  test::DossierTemporaire dossier;
  test::ecrire_fichier(dossier / "f", contenu);
  std::vector<std::uint64_t> vus;
  EXPECT_EQ(calculer_empreinte_fichier(dossier / "f", [&](std::uint64_t n) { vus.push_back(n); }),
            calculer_empreinte(contenu));
  EXPECT_EQ(vus, (std::vector<std::uint64_t>{TAILLE_BLOC, TAILLE_BLOC, 5}));
}

TEST(Empreinte, DossierOuCheminAbsentNeDonneRien) {
  test::DossierTemporaire dossier;
  int appels = 0;
  auto compter = [&](std::uint64_t) { ++appels; };
  EXPECT_FALSE(calculer_empreinte_fichier(dossier.chemin(), compter).has_value());
  EXPECT_FALSE(calculer_empreinte_fichier(dossier / "absent", compter).has_value());
  // The callback reports bytes read, so a path without a hash must not have reported any.
  EXPECT_EQ(appels, 0);
}

#ifndef _WIN32
// A pipe or an endless device where a game file should be is never opened:
// no hash, at once.
TEST(Empreinte, TubeOuPeripheriqueNeDonneRien) {
  test::DossierTemporaire dossier;
  const auto tube = dossier / "tube";
  // Opening a pipe for reading normally blocks until a writer comes, and none does here.
  ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
  // Reached through a link, so the kind of the target has to decide; reading this device would
  // never meet an end.
  std::filesystem::create_symlink("/dev/zero", dossier / "zero");
  for (const auto& chemin : {tube, dossier / "zero"}) {
    // Starts with a value, so finding it empty later proves that the function returned nothing,
    // not that it never finished.
    std::optional<std::string> empreinte{"pas encore"};
    EXPECT_TRUE(test::fini_sans_blocage(
        [&] { empreinte = calculer_empreinte_fichier(chemin, [](std::uint64_t) {}); }, {tube}))
        << chemin;
    EXPECT_FALSE(empreinte.has_value()) << chemin;
  }
}
#endif

}  // namespace
}  // namespace lanceur
