#include "installation/installation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dossiers/marge_espace.h"
#include "installation/ecriture_manifeste.h"
#include "jeu_publie.h"
#include "main/services/empreinte.h"
#include "main/services/taille.h"
#include "publication/ecriture_version.h"
#include "support/dossier_temporaire.h"
#include "support/limite_descripteurs.h"
#include "support/limite_ecriture.h"
#include "support/montage_lie.h"
#include "support/sans_blocage.h"
#include "systeme/identite.h"
#include "systeme/memoire.h"
#include "systeme/processus.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Contenus = std::map<std::string, std::string>;

// Paths relative to `dossier` of the files still waiting under their temporary name. The walk
// throws if the folder doesn't exist, so call it once an install has created it.
std::vector<std::string> fichiers_nouveau(const fs::path& dossier) {
  std::vector<std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(dossier))
    if (e.path().extension() == ".nouveau") r.push_back(e.path().lexically_relative(dossier).string());
  return r;
}

// Fixture state is new for each test, but the server behind it belongs to the whole process.
// Anything a test changes on the server has to be undone by the next `SetUp`.
class Installation : public ::testing::Test {
 protected:
  // Faults set by an earlier test would still be active here, because the server outlives the
  // fixture.
  void SetUp() override { serveur = &test::serveur_propre(); }

  Publication publier(const Contenus& fichiers, const std::string& version) {
    // Kept for `verifier_installe`, which checks the game folder against the last contents
    // published, whichever version is installed.
    contenus = fichiers;
    Publication p = test::publier_jeu(tmp / "source", fichiers, version);
    serveur->remettre_compteurs();
    return p;
  }

  // Reports are cleared on each call, but `pauses` keeps growing: a test that checks the pauses of
  // one install among several must clear it first. The wait callback records the duration and
  // returns at once, so retries cost no real time.
  Resultat<std::string> installer(bool reparer = false) {
    rapports.clear();
    SuiviProgression suivi([this](Progression p) { rapports.push_back(std::move(p)); });
    return installer_jeu(contexte, suivi, reparer, [this](std::chrono::seconds s) { pauses.push_back(s); });
  }

  // The game folder holds exactly the published files, the marker and the
  // installed copy of `p`'s manifest, and no piece cache.
  void verifier_installe(const Publication& p) {
    // `EXPECT_TRUE` on the comparison keeps kilobytes of binary data out of the failure message;
    // the path is enough to find the file.
    for (const auto& [chemin, contenu] : contenus)
      EXPECT_TRUE(test::lire_fichier(jeu / chemin) == contenu) << chemin;
    // Comparing whole sets catches both directions: a missing game file, and a leftover such as a
    // ".nouveau" file or one dropped by an update. Folders are skipped, so an empty folder left
    // behind goes unnoticed.
    std::set<std::string> attendus{"lanceur-nuvolane.txt", "lanceur-version.json"};
    for (const auto& [chemin, contenu] : contenus) attendus.insert(chemin);
    std::set<std::string> presents;
    for (const auto& e : fs::recursive_directory_iterator(jeu))
      if (!e.is_directory()) presents.insert(e.path().lexically_relative(jeu).string());
    EXPECT_EQ(presents, attendus);
    EXPECT_EQ(test::lire_fichier(contexte.manifeste_local), serialiser_manifeste(p.manifeste));
    EXPECT_EQ(test::lire_fichier(contexte.marqueur), TEXTE_MARQUEUR);
    EXPECT_FALSE(fs::exists(contexte.dossier_telechargement));
  }

  // Counts requests and not distinct pieces: a piece asked for four times adds 4.
  std::uint64_t requetes_morceaux() const {
    std::uint64_t n = 0;
    for (const RequeteRecue& r : serveur->journal()) n += r.chemin.starts_with("morceaux/");
    return n;
  }

  // Runs of reports with the same step are folded into one. A step that came back after another
  // one would show up twice, so the order is checked as well as the presence.
  std::vector<std::string> etapes() const {
    std::vector<std::string> r;
    for (const Progression& p : rapports)
      if (r.empty() || r.back() != p.etape) r.push_back(p.etape);
    return r;
  }

  // The order of these members matters: they are initialised from top to bottom, and each path is
  // built from the one above it, then `contexte` from both folders.
  test::DossierTemporaire tmp;
  fs::path donnees = tmp / "donnees";
  fs::path jeu = donnees / "jeu";
  ContexteDossiers contexte = construire_contexte(donnees, jeu, true);
  // Not owned: points to the server held for the whole process, and is null until `SetUp`.
  ServeurJeuTest* serveur = nullptr;
  Contenus contenus;
  std::vector<Progression> rapports;
  std::vector<std::chrono::seconds> pauses;
};

// The map is sorted by bytes, so "Jeu.exe" comes before the lower-case paths. `publier_jeu` takes
// the first entry as the executable, so a path added here must not sort before it.
const Contenus JEU_V1{{"Jeu.exe", test::octets(9000, 1)},
                      {"data/b.pak", test::octets(7000, 2)},
                      {"data/c.pak", test::octets(5000, 3)},
                      {"docs/lisez-moi.txt", std::string(3000, 'L')},
                      {"vide.txt", ""}};

TEST_F(Installation, PremiereInstallation) {
  const Publication p = publier(JEU_V1, "1.0");
  const auto r = installer();
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, "1.0");
  verifier_installe(p);

  // `total` counts each listed file in full, while `z` counts the compressed size of a distinct
  // piece once. A piece used in two places is downloaded once but written twice.
  std::uint64_t total = 0, z = 0;
  std::set<std::string> uniques;
  for (const Fichier& f : p.manifeste.fichiers) {
    total += f.taille;
    for (const Morceau& m : f.morceaux)
      if (uniques.insert(m.h).second) z += m.z;
  }
  EXPECT_EQ(requetes_morceaux(), uniques.size());
  // "assemblage" reports are all unforced: the throttle may drop every one.
  std::vector<std::string> vues = etapes();
  std::erase(vues, "assemblage");
  EXPECT_EQ(vues, (std::vector<std::string>{"preparation", "telechargement", "finition", "fini"}));
  std::uint64_t precedent = 0;
  for (const Progression& r : rapports) {
    if (r.etape != "assemblage") continue;
    EXPECT_EQ(r.total, total);
    // Starting from 0 with a strict comparison, the first assembly report must already show some
    // bytes written, and no two may repeat the same value.
    EXPECT_GT(r.fait, precedent);
    precedent = r.fait;
  }
  EXPECT_EQ(rapports.front(), (Progression{"preparation", 0, 0}));
  EXPECT_EQ(rapports[1], (Progression{"telechargement", 0, z}));
  // Searched for instead of indexed, because its position depends on how many progress reports
  // came before it.
  const auto fin_telechargement =
      std::find(rapports.begin(), rapports.end(), Progression{"telechargement", z, z});
  EXPECT_NE(fin_telechargement, rapports.end());
  EXPECT_EQ(rapports[rapports.size() - 2], (Progression{"finition", total, total}));
  EXPECT_EQ(rapports.back(), (Progression{"fini", total, total}));
  // A pause is asked for between tries, so an empty list means that no piece had to be fetched
  // again.
  EXPECT_TRUE(pauses.empty());
}

// Thousands of small files fit in the bytes the rebuild lets wait for the
// disk; the files open at once stay few all the same, or an install stops
// with "too many open files" under a desktop session's default limit.
TEST_F(Installation, MilliersDePetitsFichiersPeuDeFichiersOuverts) {
  Contenus petits{{"Jeu.exe", test::octets(900, 1)}};
  for (int i = 0; i < 3000; ++i)
    petits.emplace(fmt::format("donnees/{:02}/f{:04}", i % 30, i), test::octets(200, 100 + i));
  const Publication p = publier(petits, "1.0");
  std::optional<Resultat<std::string>> r;
  {
    const test::LimiteDescripteurs limite(256);
    r = installer();
  }
  ASSERT_TRUE(r->has_value()) << r->error();
  verifier_installe(p);
}

TEST_F(Installation, ProgrammeDuJeuExecutable) {
  publier(JEU_V1, "1.0");
  ASSERT_TRUE(installer().has_value());
  const auto droits = [&](const char* chemin) { return fs::status(jeu / chemin).permissions(); };
  // The executable named by the manifest gets the bit and a data file must not: setting it on
  // everything would fail the second check.
  EXPECT_NE(droits("Jeu.exe") & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(droits("data/b.pak") & fs::perms::owner_exec, fs::perms::none);
  // A program that lost the bit gets it back from the next update check.
  fs::permissions(jeu / "Jeu.exe", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove);
  ASSERT_TRUE(installer().has_value());
  EXPECT_NE(droits("Jeu.exe") & fs::perms::owner_exec, fs::perms::none);
}

// The expected downloads are worked out from the two manifests alone, by piece hash, then compared
// with what the server was asked for.
TEST_F(Installation, MiseAJourNeTelechargeQueLesMorceauxAbsents) {
  const Publication p1 = publier(JEU_V1, "1.0");
  ASSERT_TRUE(installer().has_value());

  Contenus v2 = JEU_V1;
  v2["Jeu.exe"].replace(4000, 50, test::octets(50, 7));                // changed in place
  // An insertion shifts all the bytes after it, so pieces further on can be reused only if they
  // are looked up by content and not by position.
  v2["data/b.pak"].insert(3500, test::octets(700, 8));                 // bytes inserted
  v2.erase("data/c.pak");                                              // dropped
  v2["data/e.pak"] = test::octets(2000, 9) + JEU_V1.at("data/c.pak");  // added, half of it known
  const Publication p2 = publier(v2, "2.0");

  // What must come from the server: the new pieces found in no intact file.
  std::set<std::string> locaux, attendus;
  // This includes the pieces of data/c.pak, which version 2.0 drops. Since data/e.pak reuses its
  // bytes and no request is allowed for them, the old file must be read before cleanup deletes it.
  for (const Fichier& f : p1.manifeste.fichiers)
    for (const Morceau& m : f.morceaux) locaux.insert(m.h);
  for (const Fichier& f : p2.manifeste.fichiers)
    for (const Morceau& m : f.morceaux)
      if (!locaux.contains(m.h)) attendus.insert(m.h);
  // With nothing to download, the counts below would hold without testing the mix of local and
  // fetched pieces.
  ASSERT_FALSE(attendus.empty());

  const auto r = installer();
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, "2.0");
  verifier_installe(p2);
  EXPECT_FALSE(fs::exists(jeu / "data/c.pak"));
  EXPECT_EQ(requetes_morceaux(), attendus.size());
  // The total alone could hide one piece fetched twice and another one missed, so each piece is
  // checked: one request if it is new, none if it was on disk.
  for (const Fichier& f : p2.manifeste.fichiers)
    for (const Morceau& m : f.morceaux)
      EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), attendus.contains(m.h) ? 1u : 0u) << f.chemin;
}

TEST_F(Installation, ReparationTrouveLOctetChange) {
  const Publication p = publier(JEU_V1, "1.0");
  ASSERT_TRUE(installer().has_value());
  std::string abime = JEU_V1.at("data/b.pak");
  // Flipping one bit leaves the size at 7000 bytes, so nothing short of reading the content can
  // reveal the damage.
  abime[5000] ^= 0x01;
  test::ecrire_fichier(jeu / "data/b.pak", abime);
  // Taken after the damage is written, so that a changed identity for data/b.pak can come only
  // from the repair and not from the test's own write.
  std::map<std::string, IdentiteFichier> avant;
  for (const auto& [chemin, contenu] : JEU_V1) avant[chemin] = *identite_fichier(jeu / chemin);

  // Normal mode trusts the installed copy: nothing rebuilt, nothing fetched.
  serveur->remettre_compteurs();
  ASSERT_TRUE(installer().has_value());
  EXPECT_TRUE(test::lire_fichier(jeu / "data/b.pak") == abime);
  EXPECT_EQ(requetes_morceaux(), 0u);

  ASSERT_TRUE(installer(true).has_value());
  verifier_installe(p);
  EXPECT_EQ(rapports[0], (Progression{"preparation", 0, 0}));
  EXPECT_EQ(rapports[1], (Progression{"verification", 0, 0}));
  // Repair totals cover the rebuilt file alone: 7000 bytes here, not the size of the whole game.
  const std::uint64_t taille = JEU_V1.at("data/b.pak").size();
  EXPECT_EQ(rapports.back(), (Progression{"fini", taille, taille}));
  // Both sides are booleans: identity must be unchanged for the intact files and changed for
  // data/b.pak. This shows that repair replaces the damaged file by a new one and leaves the
  // others alone.
  for (const auto& [chemin, identite] : avant)
    EXPECT_EQ(*identite_fichier(jeu / chemin) == identite, chemin != "data/b.pak") << chemin;
  // Only the damaged piece was fetched, during the rebuild.
  EXPECT_EQ(requetes_morceaux(), 1u);
}

TEST_F(Installation, JeuAJour) {
  const Publication p = publier(JEU_V1, "1.0");
  ASSERT_TRUE(installer().has_value());
  // An installed copy with an extra key still counts, and is rewritten.
  std::string copie = serialiser_manifeste(p.manifeste);
  // Position 1 is just after the opening brace, so the text stays valid JSON with one unknown key
  // in front.
  copie.insert(1, "\"ancien\":[1,2],");
  test::ecrire_fichier(contexte.manifeste_local, copie);
  serveur->remettre_compteurs();

  const auto r = installer();
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, "1.0");
  // The download step reports its start and its end even with nothing to fetch, hence the two
  // identical entries. No assembly report appears, since no file is rebuilt.
  EXPECT_EQ(rapports, (std::vector<Progression>{{"preparation", 0, 0},
                                                {"telechargement", 0, 0},
                                                {"telechargement", 0, 0},
                                                {"finition", 0, 0},
                                                {"fini", 0, 0}}));
  EXPECT_EQ(requetes_morceaux(), 0u);
  EXPECT_EQ(serveur->requetes_totales(), 2u);  // version.json and the manifest
  // This also proves the rewrite: the installed copy must again equal the serialised manifest,
  // without the "ancien" key.
  verifier_installe(p);
}

// The two sources are made to disagree: version.json says "autre" while the manifest it points to
// says "3.0". The version returned must be the manifest's.
TEST_F(Installation, VersionDuManifesteEtNonDeVersionJson) {
  const Publication p = publier({{"Jeu.exe", "x"}}, "3.0");
  VersionServeur v = p.version;
  v.version = "autre";
  // A fault with status 200 is a way to serve another body in place of the published file.
  serveur->regler_panne("version.json", test::panne_reponse(200, ecrire_version_serveur(v)));
  EXPECT_EQ(installer(), "3.0");
}

// A piece answered 404 four times: three pauses of 2, 4 and 6 s between the
// attempts, taken through the install's wait, then the failure.
TEST_F(Installation, MorceauIntrouvableSurLeServeur) {
  const Publication p = publier(JEU_V1, "1.0");
  const Morceau& m = p.manifeste.fichiers[1].morceaux[0];
  serveur->regler_panne(test::chemin_requete(m), test::panne_reponse(404));
  const auto r = installer();
  EXPECT_EQ(r.error(), "download failed: the server answers 404 Not Found");
  EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 4u);
  EXPECT_EQ(pauses, (std::vector<std::chrono::seconds>{2s, 4s, 6s}));
  // Folder and marker stay, with the pieces fetched so far; no game file.
  EXPECT_TRUE(fs::is_regular_file(contexte.marqueur));
  EXPECT_TRUE(fs::is_directory(contexte.dossier_telechargement));
  EXPECT_FALSE(fs::exists(jeu / "Jeu.exe"));
  EXPECT_FALSE(fs::exists(contexte.manifeste_local));
}

TEST_F(Installation, MorceauxAbimesEnRoute) {
  const Publication p = publier(JEU_V1, "1.0");
  const Morceau& m = p.manifeste.fichiers[0].morceaux[1];
  // One damaged answer and the error it must lead to.
  struct Cas {
    Panne panne;
    std::string texte;
  };
  // The first body is a valid frame holding exactly `m.t` bytes, so its size is right and only its
  // content is wrong. The second isn't zstd data at all, and the third is empty, which reads as a
  // frame cut short.
  for (const Cas& c :
       {Cas{test::panne_reponse(200, test::compresser(test::octets(m.t, 77))),
            "download failed: piece damaged during the transfer"},
        Cas{test::panne_reponse(200, std::string("<html>")),
            "download failed: unreadable piece (Unknown frame descriptor)"},
        Cas{test::panne_reponse(200), "download failed: unreadable piece (incomplete frame)"}}) {
    serveur->remettre_compteurs();
    serveur->regler_panne(test::chemin_requete(m), c.panne);
    // `installer` doesn't clear the pauses, so those of the previous case would be added to this
    // one's.
    pauses.clear();
    EXPECT_EQ(installer().error(), c.texte);
    EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 4u);
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds>{2s, 4s, 6s}));
    // A rejected piece must not stay in the cache, where the next install would find it under the
    // right name.
    EXPECT_FALSE(fs::exists(contexte.dossier_telechargement / (m.h + ".zst")));
  }
  // Once the server serves it again, the next install completes from the cache.
  serveur->retirer_pannes();
  serveur->remettre_compteurs();
  ASSERT_TRUE(installer().has_value());
  verifier_installe(p);
  EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 1u);
}

TEST_F(Installation, MorceauEnCacheAbimeEstRepris) {
  const Publication p = publier(JEU_V1, "1.0");
  const Morceau& m = p.manifeste.fichiers[2].morceaux[0];
  // The frame is valid and bears the expected name, but holds other content. Trusting the name
  // would build a wrong file; the installer has to check the piece and fetch it once more.
  test::ecrire_fichier(contexte.dossier_telechargement / (m.h + ".zst"),
                       test::compresser("pas le bon morceau"));
  ASSERT_TRUE(installer().has_value());
  verifier_installe(p);
  EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 1u);
}

// `z` counts progress only: a manifest whose every `z` is one byte short
// still installs, each piece downloaded once and kept by the rebuild.
TEST_F(Installation, ZUnOctetTropCourtSInstalle) {
  Publication p = publier(JEU_V1, "1.0");
  std::set<std::string> uniques;
  for (Fichier& f : p.manifeste.fichiers)
    for (Morceau& m : f.morceaux) {
      ASSERT_GT(m.z, 0u);
      --m.z;
      uniques.insert(m.h);
    }
  serveur->regler_panne(p.version.manifeste, test::panne_reponse(200, serialiser_manifeste(p.manifeste)));
  const auto r = installer();
  ASSERT_TRUE(r.has_value()) << r.error();
  verifier_installe(p);
  EXPECT_EQ(requetes_morceaux(), uniques.size());
}

TEST_F(Installation, MorceauEnCacheIllisibleResteIntrouvable) {
  const Publication p = publier(JEU_V1, "1.0");
  const Morceau& m = p.manifeste.fichiers[2].morceaux[0];
  // A folder under the piece's name makes the piece look present though it can't be read as a
  // file. No request is sent for it, and the install fails when the piece is needed.
  fs::create_directories(contexte.dossier_telechargement / (m.h + ".zst"));
  EXPECT_EQ(installer().error(), "a piece of the game can't be found");
  EXPECT_EQ(serveur->requetes(test::chemin_requete(m)), 0u);
  EXPECT_TRUE(fs::is_directory(contexte.dossier_telechargement / (m.h + ".zst")));
  EXPECT_TRUE(fichiers_nouveau(jeu).empty());
  EXPECT_FALSE(fs::exists(jeu / "Jeu.exe"));
}

// A named pipe where the launcher reads a file whole or a piece from (a
// cached piece, the installed-manifest copy, a local file a piece is taken
// from) is never opened: each is the unreadable or absent case, at once.
TEST_F(Installation, TubesJamaisOuverts) {
  const Publication p1 = publier(JEU_V1, "1.0");
  const Morceau& m = p1.manifeste.fichiers[2].morceaux[0];
  const fs::path piece = contexte.dossier_telechargement / (m.h + ".zst");
  fs::create_directories(contexte.dossier_telechargement);
  ASSERT_EQ(::mkfifo(piece.c_str(), 0600), 0);
  Resultat<std::string> r;
  EXPECT_TRUE(test::fini_sans_blocage([&] { r = installer(); }, {piece}));
  EXPECT_EQ(r.error(), "a piece of the game can't be found");
  fs::remove(piece);

  fs::create_directories(jeu);
  ASSERT_EQ(::mkfifo(contexte.manifeste_local.c_str(), 0600), 0);
  EXPECT_TRUE(test::fini_sans_blocage([&] { r = installer(); }, {contexte.manifeste_local}));
  ASSERT_TRUE(r.has_value()) << r.error();
  verifier_installe(p1);

  // The next version takes a piece from data/c.pak, now a pipe: the piece
  // comes from the server instead.
  fs::remove(jeu / "data/c.pak");
  ASSERT_EQ(::mkfifo((jeu / "data/c.pak").c_str(), 0600), 0);
  Contenus v2 = JEU_V1;
  v2.erase("data/c.pak");
  v2["data/e.pak"] = JEU_V1.at("data/c.pak");
  const Publication p2 = publier(v2, "2.0");
  EXPECT_TRUE(test::fini_sans_blocage([&] { r = installer(); }, {jeu / "data/c.pak"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  verifier_installe(p2);
  EXPECT_GT(requetes_morceaux(), 0u);
}

// A volume mounted where an old version had a folder, and one mounted inside
// the piece cache: the clean-up deletes nothing on either, and the cache's
// removal never empties the volume inside it.
TEST_F(Installation, NettoyageEtCacheRestentSurLeVolumeDuJeu) {
  Contenus v1 = JEU_V1;
  v1["extra/x.pak"] = test::octets(1000, 4);
  publier(v1, "1.0");
  ASSERT_TRUE(installer().has_value());
  const fs::path volume = tmp / "volume";
  test::ecrire_fichier(volume / "x.pak", "au joueur");
  test::ecrire_fichier(volume / "Sous" / "y", "aussi");
  auto sur_extra = test::MontageLie::creer(tmp, volume, jeu / "extra");
  if (!sur_extra) GTEST_SKIP() << sur_extra.error();
  fs::create_directories(contexte.dossier_telechargement / "monte");
  auto dans_cache = test::MontageLie::creer(tmp, volume, contexte.dossier_telechargement / "monte");
  ASSERT_TRUE(dans_cache) << dans_cache.error();

  publier(JEU_V1, "2.0");
  const auto r = installer();
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(test::lire_fichier(volume / "x.pak"), "au joueur");
  EXPECT_EQ(test::lire_fichier(volume / "Sous" / "y"), "aussi");
  EXPECT_EQ(test::lire_fichier(contexte.dossier_telechargement / "monte" / "x.pak"), "au joueur");
}

TEST_F(Installation, EmpreinteDuManifesteFausse) {
  Publication p = publier(JEU_V1, "1.0");
  ASSERT_TRUE(installer().has_value());
  Contenus v2 = JEU_V1;
  v2["Jeu.exe"] = test::octets(9000, 11);
  v2["data/c.pak"] = test::octets(5000, 12);
  p = publier(v2, "2.0");
  // Only the hash of the whole file is changed; the piece hashes stay correct. Each piece
  // therefore passes its own check, and the error can appear only once the file has been
  // assembled.
  p.manifeste.fichiers[3].sha256 = calculer_empreinte("autre chose");  // data/c.pak... or whichever is 4th
  const std::string chemin_faux = p.manifeste.fichiers[3].chemin;
  // The altered manifest is served at the path that version.json names, so the installer reaches
  // it in the ordinary way.
  serveur->regler_panne(p.version.manifeste, test::panne_reponse(200, serialiser_manifeste(p.manifeste)));

  EXPECT_EQ(installer().error(), "file damaged after assembly: " + chemin_faux);
  EXPECT_TRUE(fichiers_nouveau(jeu).empty());
  // Nothing swapped: the old files, the old copy, the cache kept.
  for (const auto& [chemin, contenu] : JEU_V1)
    EXPECT_TRUE(test::lire_fichier(jeu / chemin) == contenu) << chemin;
  EXPECT_TRUE(fs::is_directory(contexte.dossier_telechargement));
}

TEST_F(Installation, DossierALaPlaceDUnFichier) {
  publier(JEU_V1, "1.0");
  // A file can't be renamed over a folder, so the swap of data/c.pak fails. By then the files are
  // all assembled, which is why the later ones are found waiting.
  fs::create_directories(jeu / "data/c.pak/dedans");
  test::ecrire_fichier(contexte.marqueur, "");
  EXPECT_EQ(installer().error(), "a game file is locked: close the game and try again");
  // Files before the failing one are in place; it and those after wait as ".nouveau".
  EXPECT_TRUE(test::lire_fichier(jeu / "Jeu.exe") == JEU_V1.at("Jeu.exe"));
  EXPECT_TRUE(test::lire_fichier(jeu / "data/b.pak") == JEU_V1.at("data/b.pak"));
  EXPECT_TRUE(fs::is_directory(jeu / "data/c.pak/dedans"));
  EXPECT_TRUE(fs::exists(jeu / "data/c.pak.nouveau"));
  EXPECT_TRUE(fs::exists(jeu / "vide.txt.nouveau"));
  // The installed copy must not exist while files are still waiting, or the next normal install
  // would take the game as complete.
  EXPECT_FALSE(fs::exists(contexte.manifeste_local));
}

TEST_F(Installation, CheminEnDoubleResteEnPlace) {
  Publication p = publier(JEU_V1, "1.0");
  // The map given to `publier` can't hold a path twice, so the duplicate is added to the manifest
  // afterwards and served through a fault.
  p.manifeste.fichiers.push_back(p.manifeste.fichiers[1]);
  serveur->regler_panne(p.version.manifeste, test::panne_reponse(200, serialiser_manifeste(p.manifeste)));
  ASSERT_TRUE(installer().has_value());
  verifier_installe(p);
  // And again, from a copy that lists it twice.
  ASSERT_TRUE(installer(true).has_value());
  verifier_installe(p);
}

// Two texts of the manifest name one file, through a linked folder already in
// the game folder: one rebuild and one swap, never a second swap that
// deletes the file the first has just put in place.
TEST_F(Installation, DeuxTextesPourUnFichierUneSeuleReconstruction) {
  Publication p = publier({{"Jeu.exe", "programme"}, {"vrai/a.pak", test::octets(3000, 5)}}, "1.0");
  Fichier alias = p.manifeste.fichiers[1];
  ASSERT_EQ(alias.chemin, "vrai/a.pak");
  alias.chemin = "alias/a.pak";
  p.manifeste.fichiers.push_back(alias);
  serveur->regler_panne(p.version.manifeste, test::panne_reponse(200, serialiser_manifeste(p.manifeste)));
  fs::create_directories(jeu / "vrai");
  fs::create_directory_symlink("vrai", jeu / "alias");
  for (const bool reparer : {false, true}) {
    ASSERT_TRUE(installer(reparer).has_value()) << reparer;
    EXPECT_TRUE(test::lire_fichier(jeu / "vrai/a.pak") == test::octets(3000, 5)) << reparer;
    EXPECT_TRUE(fs::is_symlink(jeu / "alias")) << reparer;
    EXPECT_FALSE(fs::exists(jeu / "vrai/a.pak.nouveau")) << reparer;
  }
}

// The old manifest lists alias/a.pak and the new one doesn't, so by name alone it is a file to
// delete. Once `alias` is a link to `vrai`, deleting it would remove vrai/a.pak, which the new
// manifest does list.
TEST_F(Installation, NettoyageNEffaceJamaisUnFichierListe) {
  publier({{"Jeu.exe", "programme"}, {"alias/a.pak", test::octets(3000, 5)}}, "1.0");
  ASSERT_TRUE(installer().has_value());
  // The folder is now reached under another name too: the new manifest lists
  // the same file under the real one.
  fs::rename(jeu / "alias", jeu / "vrai");
  fs::create_directory_symlink("vrai", jeu / "alias");
  const Publication p2 = publier({{"Jeu.exe", "programme"}, {"vrai/a.pak", test::octets(3000, 5)}}, "2.0");
  ASSERT_TRUE(installer().has_value());
  EXPECT_TRUE(test::lire_fichier(jeu / "vrai/a.pak") == test::octets(3000, 5));
  // The content is the same under the new path, so the file already on disk must be enough.
  EXPECT_EQ(requetes_morceaux(), 0u);
}

TEST_F(Installation, JeuEnMarche) {
  publier(JEU_V1, "1.0");
  fs::create_directories(jeu);
  // A real program runs from the path of the game's executable, so a true process is there to be
  // found. Its 30 seconds outlast the install attempt.
  fs::copy_file("/bin/sleep", jeu / "Jeu.exe");
  auto jeu_lance = Processus::demarrer(jeu / "Jeu.exe", {"30"});
  ASSERT_TRUE(jeu_lance.has_value());
  const auto r = installer();
  // Stopped and waited for before the checks, so no process is left behind whatever they give.
  jeu_lance->terminer();
  jeu_lance->attendre();
  EXPECT_EQ(r.error(), "Close the game to update it.");
  // The refusal comes before any request, even the one for version.json.
  EXPECT_EQ(serveur->requetes_totales(), 0u);
}

TEST_F(Installation, DossierChoisiEtranger) {
  publier(JEU_V1, "1.0");
  test::ecrire_fichier(jeu / "photo.jpg", "à moi");
  contexte.dossier_defaut = false;
  EXPECT_EQ(installer().error(), "the \u201c" + jeu.string() +
                                     "\u201d folder already has other files in it. "
                                     "Choose another folder for the game");
  // The language is a global that the other tests expect to be English, so it is put back straight
  // after the call, before the result is checked.
  ANGLAIS = false;
  const auto fr = installer();
  ANGLAIS = true;
  EXPECT_EQ(fr.error(), "le dossier « " + jeu.string() +
                            " » contient déjà d'autres fichiers. "
                            "Choisis un autre dossier pour le jeu");
  // The folder is judged before the server is contacted: neither refused attempt sent a request.
  EXPECT_EQ(serveur->requetes_totales(), 0u);
  // The default folder is never refused for holding other files.
  contexte.dossier_defaut = true;
  ASSERT_TRUE(installer().has_value());
  EXPECT_EQ(test::lire_fichier(jeu / "photo.jpg"), "à moi");
}

TEST_F(Installation, CopieInacheveeRemplacee) {
  const Publication p = publier(JEU_V1, "1.0");
  // This file marks a copy that was cut short. With it, a chosen folder holding other files is
  // accepted instead of refused, and the half-copied data/reste.pak must be gone afterwards.
  test::ecrire_fichier(jeu / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
  test::ecrire_fichier(jeu / "data/reste.pak", "à moitié copié");
  contexte.dossier_defaut = false;
  ASSERT_TRUE(installer().has_value());
  verifier_installe(p);
}

// A copy interrupted after its last file (the installed manifest included)
// looks whole to the planning; it is cleared before the plan, so the game is
// rebuilt in full instead of left deleted.
TEST_F(Installation, CopieInacheveeCompleteReconstruite) {
  const Publication p = publier(JEU_V1, "1.0");
  for (const bool reparer : {false, true}) {
    SCOPED_TRACE(reparer ? "repair" : "install");
    ASSERT_TRUE(installer().has_value());
    test::ecrire_fichier(jeu / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS);
    contexte.dossier_defaut = false;
    const auto r = installer(reparer);
    ASSERT_TRUE(r.has_value()) << r.error();
    verifier_installe(p);
    contexte.dossier_defaut = true;
  }
}

// Free space one byte short of the need, on a tmpfs sized for it.
TEST_F(Installation, PlaceInsuffisante) {
  const Publication p = publier(JEU_V1, "1.0");
  // The need is the margin, plus the full size of each file, plus the compressed size of each
  // distinct piece, since the pieces and the rebuilt files are on the disk together.
  std::uint64_t besoin = MARGE_ESPACE;
  std::set<std::string> uniques;
  for (const Fichier& f : p.manifeste.fichiers) {
    besoin += f.taille;
    for (const Morceau& m : f.morceaux)
      if (uniques.insert(m.h).second) besoin += m.z;
  }
  // tmpfs counts in 4096-byte pages: free space is besoin - 1 when besoin
  // is one past a page boundary. Pad the game with zeros until it is.
  Contenus jeu_cale = JEU_V1;
  Publication cale = p;
  for (int essai = 0; essai < 50 && besoin % 4096 != 1; ++essai) {
    // If the need is 100 past a page boundary, 4097 - 100 = 3997 zeros bring it to 1 past the next
    // one. The padding also adds compressed pieces, which shift the sum again, so the game is
    // republished and measured until it settles.
    jeu_cale["cale.bin"].append((4096 + 1 - besoin % 4096) % 4096, '\0');
    cale = publier(jeu_cale, "1.0");
    besoin = MARGE_ESPACE;
    uniques.clear();
    for (const Fichier& f : cale.manifeste.fichiers) {
      besoin += f.taille;
      for (const Morceau& m : f.morceaux)
        if (uniques.insert(m.h).second) besoin += m.z;
    }
  }
  ASSERT_EQ(besoin % 4096, 1u);

  const fs::path montage = tmp / "petit-disque";
  fs::create_directories(montage);
  auto monter = Processus::demarrer(
      "mount", {"-t", "tmpfs", "-o", fmt::format("size={}", besoin - 1), "tmpfs", montage.string()});
  if (!monter || monter->attendre() != 0) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
  // Unmounts on leaving the test by any path. Being a local, it runs before the fixture removes
  // the temporary folder that contains the mount point.
  struct Demonter {
    fs::path p;
    ~Demonter() {
      if (auto d = Processus::demarrer("umount", {p.string()})) d->attendre();
    }
  } demonter{montage};

  contexte = construire_contexte(donnees, montage / "Cloudmere", false);
  const auto r = installer();
  EXPECT_EQ(r.error(), "Not enough space on this drive: " + formater_taille(besoin) + " needed, " +
                           formater_taille(besoin - 1) + " left.");
  // The space check comes before the game folder is created, so a refusal leaves nothing on the
  // drive.
  EXPECT_FALSE(fs::exists(montage / "Cloudmere"));
  EXPECT_EQ(requetes_morceaux(), 0u);
}

TEST_F(Installation, DossierEtCopieInstalleeImpossibles) {
  const Publication p = publier(JEU_V1, "1.0");
  // The game folder's parent is a file.
  test::ecrire_fichier(donnees, "pas un dossier");
  EXPECT_EQ(installer().error(), "the game folder can't be created (File exists (os error 17))");
  fs::remove(donnees);

  // The marker's name is taken by a folder.
  fs::create_directories(contexte.marqueur);
  EXPECT_TRUE(installer().error().starts_with("the game folder can't be written to ("))
      << installer().error();
  EXPECT_EQ(serveur->requetes(test::chemin_requete(p.manifeste.fichiers[0].morceaux[0])), 0u);
  fs::remove(contexte.marqueur);

  // The installed copy's name is taken by a folder: every game file is in
  // place, the cache stays, and the error is the system's own text.
  test::ecrire_fichier(contexte.manifeste_local / "dedans", "");
  EXPECT_EQ(installer().error(), "Is a directory (os error 21)");
  for (const auto& [chemin, contenu] : JEU_V1)
    EXPECT_TRUE(test::lire_fichier(jeu / chemin) == contenu) << chemin;
  EXPECT_TRUE(fs::is_directory(contexte.dossier_telechargement));
  // The copy that could not take its name is not left behind.
  EXPECT_FALSE(fs::exists(jeu / "lanceur-version.json.nouveau"));
}

// What one install leaves behind, to compare a rebuild with its readers
// ahead against the writer alone.
struct Issue {
  Resultat<std::string> resultat;
  std::vector<Progression> forces;         // every report but the throttled ones
  std::vector<std::uint64_t> assemblages;  // `fait` of the "assemblage" reports that passed
  std::map<std::string, std::uint64_t> requetes;
  std::vector<std::chrono::seconds> pauses;
  std::map<std::string, std::string> disque;  // every file under the game folder, cache included
};

// A game whose middle piece recurs in later files, so that readers ahead
// meet it beside the writer that fetches it again, and whose b.pak is long
// enough to be still read back for its check while the writer goes on with
// the files after it; each case is installed by the writer alone and with
// its helpers, from the same start.
TEST_F(Installation, LectureAnticipeeMemeIssueQueLEcrivainSeul) {
  const std::string commun = test::octets(3000, 50);
  const Contenus jeu_partage{{"Jeu.exe", test::octets(4000, 1)},
                             {"data/a.pak", test::octets(3000, 2) + commun},
                             {"data/b.pak", test::octets(2000, 3) + commun + test::octets(256 << 10, 4)},
                             {"data/c.pak", commun + test::octets(2500, 5)},
                             {"data/d.pak", test::octets(3000, 6) + commun},
                             {"zz/e.pak", test::octets(1500, 7)}};
  const Publication p = publier(jeu_partage, "1.0");

  // The piece of b.pak found in most other files, and where the sequential
  // loop meets it first. `fins` holds the running `fait` after each piece.
  std::map<std::string, std::set<std::string>> fichiers_de;
  for (const Fichier& f : p.manifeste.fichiers)
    for (const Morceau& m : f.morceaux) fichiers_de[m.h].insert(f.chemin);
  const Fichier& b = *std::ranges::find(p.manifeste.fichiers, std::string("data/b.pak"), &Fichier::chemin);
  const Morceau& m =
      *std::ranges::max_element(b.morceaux, {}, [&](const Morceau& x) { return fichiers_de[x.h].size(); });
  ASSERT_GE(fichiers_de[m.h].size(), 3u);
  std::vector<std::uint64_t> fins;
  std::uint64_t avant_premier = 0, fin_de_b = 0, fait = 0;
  bool vu = false;
  for (const Fichier& f : p.manifeste.fichiers) {
    for (const Morceau& x : f.morceaux) {
      if (x.h == m.h && !vu) avant_premier = fait, vu = true;
      fins.push_back(fait += x.t);
    }
    if (f.chemin == "data/b.pak") fin_de_b = fait;
  }
  const fs::path en_cache = contexte.dossier_telechargement / (m.h + ".zst");
  // A piece of d.pak alone, met after b.pak.
  const Fichier& d = *std::ranges::find(p.manifeste.fichiers, std::string("data/d.pak"), &Fichier::chemin);
  const Morceau& propre_a_d = d.morceaux.front();
  ASSERT_EQ(fichiers_de[propre_a_d.h].size(), 1u);

  // b.pak's digest made wrong in the manifest served.
  Manifeste faux = p.manifeste;
  std::ranges::find(faux.fichiers, std::string("data/b.pak"), &Fichier::chemin)->sha256 =
      calculer_empreinte("autre chose");

  // The length past which a write fails during the install (set by a case).
  std::optional<std::uint64_t> limite;
  struct Cas {
    std::string nom;
    std::function<void()> preparer;
    std::optional<std::string> erreur;  // starts the error text; none: success
    std::uint64_t dernier_fait;         // the furthest "assemblage" report
    std::vector<std::string> restes{};  // ".nouveau" files left by the failure
  };
  const std::vector<Cas> cas{
      {"damaged in the cache",
       [&] { test::ecrire_fichier(en_cache, test::compresser("pas le bon morceau")); }, std::nullopt, fait},
      {"damaged in the cache and missing on the server",
       [&] {
         test::ecrire_fichier(en_cache, test::compresser("pas le bon morceau"));
         serveur->regler_panne(test::chemin_requete(m), test::panne_reponse(404));
       },
       "download failed: the server answers 404 Not Found", avant_premier},
      // Later faults stay unseen: the damaged copy of a later piece is not
      // deleted, nor fetched again.
      {"a write fails",
       [&] {
         limite = 64 << 10;  // past every file but b.pak
         test::ecrire_fichier(contexte.dossier_telechargement / (propre_a_d.h + ".zst"),
                              test::compresser("pas le bon morceau"));
         serveur->regler_panne(test::chemin_requete(propre_a_d), test::panne_reponse(404));
       },
       "can't write the file (", fin_de_b},
      // The files after b.pak are not reached: the folder of the last is not
      // left behind, nor is a leftover of theirs truncated.
      {"a file does not give its digest",
       [&] {
         serveur->regler_panne(p.version.manifeste, test::panne_reponse(200, serialiser_manifeste(faux)));
       },
       "file damaged after assembly: data/b.pak", fin_de_b},
      {"a file does not give its digest, and a later one has a leftover",
       [&] {
         serveur->regler_panne(p.version.manifeste, test::panne_reponse(200, serialiser_manifeste(faux)));
         test::ecrire_fichier(jeu / "data/c.pak.nouveau", "d'avant");
       },
       "file damaged after assembly: data/b.pak",
       fin_de_b,
       {"data/c.pak.nouveau"}},
  };

  const auto installer_avec = [&](const Cas& c, int lecteurs) {
    fs::remove_all(jeu);
    serveur->retirer_pannes();
    serveur->remettre_compteurs();
    limite.reset();
    c.preparer();
    pauses.clear();
    rapports.clear();
    SuiviProgression suivi([this](Progression r) { rapports.push_back(std::move(r)); });
    std::optional<test::LimiteEcriture> borne;
    if (limite) borne.emplace(*limite);
    Issue issue{
        .resultat = installer_jeu(
            contexte, suivi, false, [this](std::chrono::seconds s) { pauses.push_back(s); }, lecteurs),
        .forces = {},
        .assemblages = {},
        .requetes = {},
        .pauses = {},
        .disque = {}};
    borne.reset();
    for (const Progression& r : rapports) {
      if (r.etape == "assemblage") {
        issue.assemblages.push_back(r.fait);
      } else if (r.etape != "telechargement" || r.fait == 0 || r.fait == r.total) {
        // The last piece's own report, when the throttle lets it pass, repeats
        // the forced end of the download.
        if (!issue.forces.empty() && issue.forces.back() == r) continue;
        issue.forces.push_back(r);
      }
    }
    for (const RequeteRecue& r : serveur->journal()) ++issue.requetes[r.chemin];
    issue.pauses = pauses;
    for (const auto& e : fs::recursive_directory_iterator(jeu)) {
      const std::string relatif = e.path().lexically_relative(jeu).string();
      if (e.is_symlink()) {
        issue.disque[relatif] = "-> " + fs::read_symlink(e.path()).string();
      } else if (e.is_directory()) {
        issue.disque[relatif + "/"] = "";
      } else {
        issue.disque[relatif] = test::lire_fichier(e.path());
      }
    }
    return issue;
  };

  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const Issue seul = installer_avec(c, 0);
    const Issue anticipee = installer_avec(c, LECTEURS_ANTICIPES);
    if (c.erreur) {
      ASSERT_FALSE(seul.resultat.has_value());
      EXPECT_TRUE(seul.resultat.error().starts_with(*c.erreur)) << seul.resultat.error();
      EXPECT_EQ(fichiers_nouveau(jeu), c.restes);
      EXPECT_FALSE(fs::exists(jeu / "Jeu.exe"));
    } else {
      ASSERT_TRUE(anticipee.resultat.has_value()) << anticipee.resultat.error();
      verifier_installe(p);
    }
    // Throttled reports: any of them may be dropped, but those that pass are
    // the sequential loop's, in its order, and none beyond the failure.
    for (const Issue* i : {&seul, &anticipee}) {
      EXPECT_TRUE(std::ranges::is_sorted(i->assemblages));
      for (const std::uint64_t f : i->assemblages) {
        EXPECT_TRUE(std::ranges::binary_search(fins, f)) << f;
        EXPECT_LE(f, c.dernier_fait);
      }
    }
    EXPECT_EQ(anticipee.requetes.at(test::chemin_requete(m)), c.erreur == cas[1].erreur ? 4u : 1u);
    if (c.erreur == cas[2].erreur) {
      EXPECT_FALSE(anticipee.requetes.contains(test::chemin_requete(propre_a_d)));
    }
    EXPECT_EQ(seul.resultat, anticipee.resultat);
    EXPECT_EQ(seul.forces, anticipee.forces);
    EXPECT_EQ(seul.requetes, anticipee.requetes);
    EXPECT_EQ(seul.pauses, anticipee.pauses);
    EXPECT_EQ(seul.disque.size(), anticipee.disque.size());
    for (const auto& [chemin, contenu] : seul.disque)
      EXPECT_TRUE(anticipee.disque.contains(chemin) && anticipee.disque.at(chemin) == contenu) << chemin;
  }
}

// Writes go on a thread of their own, behind the writer: a write that fails
// in the middle of a file is still the error, and the server is not asked
// for a later piece of that file that a write in place would never reach.
TEST_F(Installation, EcritureEchoueeAvantUnMorceauAReprendre) {
  const fs::path source = tmp / "gros";
  test::ecrire_fichier(source / "Jeu.exe", "programme");
  test::ecrire_fichier(source / "gros.pak", test::octets(3 << 20, 40));
  OptionsPublication options;
  options.version = "gros";
  options.executable = "Jeu.exe";
  options.tailles = {.minimum = 64 * 1024, .moyenne = 128 * 1024, .maximum = 256 * 1024};
  const auto p = lanceur::publier(source, serveur->racine(), options);
  ASSERT_TRUE(p.has_value()) << p.error();
  const Fichier& gros = *std::ranges::find(p->manifeste.fichiers, std::string("gros.pak"), &Fichier::chemin);
  // The first piece after the first full buffer: the writer meets it while
  // that buffer's write is under way.
  std::size_t i = 0;
  for (std::uint64_t debut = 0; debut < TAILLE_BLOC; debut += gros.morceaux[i++].t) {
  }
  const Morceau& suivant = gros.morceaux.at(i);
  const fs::path en_cache = contexte.dossier_telechargement / (suivant.h + ".zst");

  for (const int lecteurs : {0, LECTEURS_ANTICIPES}) {
    SCOPED_TRACE(lecteurs);
    fs::remove_all(jeu);
    fs::create_directories(jeu);
    test::ecrire_fichier(en_cache, test::compresser("pas le bon morceau"));
    serveur->regler_panne(test::chemin_requete(suivant), test::panne_reponse(404));
    serveur->remettre_compteurs();
    SuiviProgression suivi([](Progression) {});
    // The first buffer's write fails half-way, every piece in the cache fits.
    std::optional<test::LimiteEcriture> borne(std::in_place, TAILLE_BLOC / 2);
    const auto r = installer_jeu(
        contexte, suivi, false, [](std::chrono::seconds) {}, lecteurs);
    borne.reset();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("can't write the file (")) << r.error();
    EXPECT_EQ(serveur->requetes(test::chemin_requete(suivant)), 0u);
    EXPECT_TRUE(test::lire_fichier(en_cache) == test::compresser("pas le bon morceau"));
    EXPECT_TRUE(fichiers_nouveau(jeu).empty());
  }
}

// Resident memory of this process, in kB, from /proc/self/status.
std::uint64_t memoire_kb(std::string_view champ) {
  std::ifstream statut("/proc/self/status");
  std::string ligne;
  // `champ` includes the colon and one separator is skipped after it. `stoull` ignores further
  // blanks and stops at the unit: "VmRSS:", a tab, then "  1234 kB" gives 1234. A field that isn't
  // found gives 0.
  while (std::getline(statut, ligne))
    if (ligne.starts_with(champ)) return std::stoull(ligne.substr(champ.size() + 1));
  return 0;
}

// The rebuild holds a fixed amount of bytes ahead of the writer and behind
// it: installing a 64 MB game raises the resident peak by half that at most.
TEST_F(Installation, MemoireBorneeQuelleQueSoitLaTailleDuJeu) {
  // As the program does before its first thread: the threads that free the
  // pieces are not those that made them.
  partager_un_seul_tas();
  const fs::path source = tmp / "gros";
  {
    fs::create_directories(source);
    std::ofstream gros(source / "Jeu.exe", std::ios::binary);
    for (std::uint32_t i = 0; i < 256; ++i) gros << test::octets(256 * 1024, i);
  }
  OptionsPublication options;
  options.version = "gros";
  options.executable = "Jeu.exe";
  options.tailles = {.minimum = 32 * 1024, .moyenne = 128 * 1024, .maximum = 512 * 1024};
  const auto p = lanceur::publier(source, serveur->racine(), options);
  ASSERT_TRUE(p.has_value()) << p.error();

  // Writing 5 to clear_refs resets the peak (VmHWM) to the present size.
  if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) GTEST_SKIP() << "peak can't be reset";
  const std::uint64_t avant = memoire_kb("VmRSS:");
  ASSERT_TRUE(installer().has_value());
  const std::uint64_t pic = memoire_kb("VmHWM:");
  EXPECT_EQ(fs::file_size(jeu / "Jeu.exe"), 64u << 20);
  EXPECT_LT(pic - avant, 32u * 1024) << "peak " << pic << " kB, before " << avant << " kB";
}

}  // namespace
}  // namespace lanceur
