/*
 * Creates a small sample game, publishes it into a temporary tree served by a local test server,
 * and checks what a launcher run printed and left on disk. Publishing goes from the source folder
 * through the tree to the stored manifest, and the checks read that manifest and the source folder
 * together. The two must therefore stay in step: a source changed without publishing again is
 * compared with an outdated file list. Output checks work on the captured lines alone, while the
 * folder checks read the game folder, the source and the tree directly from disk.
 */
#include "essai/jeu_essai.h"

#include <fmt/format.h>

#include <regex>

namespace lanceur::test {

namespace fs = std::filesystem;

std::string progression(std::string_view etape, std::uint64_t fait, std::uint64_t total) {
  return fmt::format("PROGRESSION {} {} / {}", etape, fait, total);
}

::testing::AssertionResult suite_installation(const std::vector<std::string>& lignes,
                                              const std::string& serveur, bool reparer, std::uint64_t z,
                                              std::uint64_t t, std::string_view version) {
  // Index of the next line to explain. It moves only past accepted lines, so on failure it still
  // points, counting from 0, at the line that stood in the way.
  std::size_t i = 0;
  auto attendre = [&](const std::string& ligne) {
    if (i < lignes.size() && lignes[i] == ligne) {
      ++i;
      return true;
    }
    return false;
  };
  auto echec = [&](std::string_view quoi) {
    auto e = ::testing::AssertionFailure() << "expected " << quoi << " at line " << i << "; got:\n";
    for (const auto& l : lignes) e << "  " << l << "\n";
    return e;
  };
  // Unforced reports of one stage: counts that never go back and stay within
  // the total.
  auto serie = [&](std::string_view etape, std::uint64_t total) {
    // Both counts are captured. The stage name goes into the pattern unescaped, so it must hold no
    // regex characters.
    const std::regex forme("PROGRESSION " + std::string(etape) + R"( (\d+) / (\d+))");
    std::uint64_t avant = 0;
    std::smatch m;
    // Stops without consuming the first line of another shape, which the next expectation then
    // reads. No report at all is accepted too. With a total of 100, the counts 0, 40, 40, 100
    // pass, while 0, 60, 40 fails at the 40.
    while (i < lignes.size() && std::regex_match(lignes[i], m, forme)) {
      const std::uint64_t fait = std::stoull(m[1]);
      if (std::stoull(m[2]) != total || fait < avant || fait > total) return false;
      avant = fait;
      ++i;
    }
    return true;
  };
  if (!attendre("SERVEUR " + serveur)) return echec("SERVEUR");
  if (!attendre(progression("preparation", 0, 0))) return echec("preparation");
  if (reparer && !attendre(progression("verification", 0, 0))) return echec("verification");
  // This line must be consumed before the series below: it guarantees that i is at least 1 when
  // lignes[i - 1] is read, even if no other download report follows.
  if (!attendre(progression("telechargement", 0, z))) return echec("telechargement start");
  // The end report may follow an unforced one with the same count.
  if (!serie("telechargement", z) || lignes[i - 1] != progression("telechargement", z, z))
    return echec("telechargement reports ending with the forced one");
  if (!serie("assemblage", t)) return echec("assemblage reports");
  if (!attendre(progression("finition", t, t))) return echec("finition");
  if (!attendre(progression("fini", t, t))) return echec("fini");
  // The dots of the version are escaped so that they match only themselves: "1.0" becomes "1\.0",
  // which refuses "1x0".
  const std::regex ok("OK " + std::regex_replace(std::string(version), std::regex(R"(\.)"), R"(\.)") +
                      R"( \(\d+\.\d s\))");
  // Requiring exactly one line to remain both refuses trailing output and makes lignes[i] valid
  // for the match.
  if (i + 1 != lignes.size() || !std::regex_match(lignes[i], ok)) return echec("OK <version> and the end");
  return ::testing::AssertionSuccess();
}

std::string resultat_json(const ResultatProcessus& r) {
  // A run that printed nothing gives an empty string; other mismatches give the offending line, so
  // a failed comparison in a test shows it.
  if (r.sortie.empty()) return "";
  static const std::regex forme(R"(OK (\{.*\}) \(\d+\.\d s\))");
  std::smatch m;
  if (!std::regex_match(r.sortie.back(), m, forme)) return "not an OK line: " + r.sortie.back();
  return m[1];
}

std::string sans_libre(const std::string& json) {
  return std::regex_replace(json, std::regex(R"("libre":(null|\d+))"), R"("libre":L)");
}

std::string octets_pseudo_aleatoires(std::uint64_t graine, std::size_t taille) {
  std::string octets(taille, '\0');
  // The steps below are a xorshift, which would stay at zero for ever from a zero state. The + 1
  // gives seed 0 a starting state of 1.
  std::uint64_t x = graine * 0x9E3779B97F4A7C15ull + 1;
  for (char& c : octets) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x >> 24);
  }
  return octets;
}

void generer_jeu(const fs::path& dossier, std::uint64_t graine) {
  ecrire_fichier(dossier / "Cloudmere.exe", octets_pseudo_aleatoires(graine, 300 * 1024));
  // Another seed than the program's keeps the two files from starting with the same bytes. The
  // half is written twice, giving a file of 1400 KiB.
  const std::string moitie = octets_pseudo_aleatoires(graine + 1000, 700 * 1024);
  ecrire_fichier(dossier / "donnees" / "monde.bin", moitie + moitie);
  ecrire_fichier(dossier / "donnees" / "textes" / "lisezmoi.txt",
                 fmt::format("Cloudmere, édition {}.\nBon vol !\n", graine));
  ecrire_fichier(dossier / "vide.dat", "");
}

// The tree is published before the server starts on it. Failures throw, as a constructor has no
// result to return. The temporary root is declared before the server, so on destruction the server
// goes first and the folder last.
JeuPublie::JeuPublie(std::string version, std::uint64_t graine)
    : source_(racine_ / "source"), arbre_(racine_ / "arbre"), donnees_(racine_ / "donnees") {
  publier(std::move(version), graine);
  auto serveur = ServeurJeuTest::demarrer(arbre_);
  if (!serveur) throw std::runtime_error("test game server: " + serveur.error());
  serveur_ = std::move(*serveur);
  adresse_ = serveur_->adresse();
}

void JeuPublie::publier(std::string version, std::uint64_t graine) {
  // Files of the previous version must not slip into the next one. Only the source is cleared; the
  // tree keeps what was published before.
  fs::remove_all(source_);
  generer_jeu(source_, graine);
  publier_source(std::move(version));
}

void JeuPublie::publier_source(std::string version) {
  OptionsPublication options;
  options.version = std::move(version);
  options.executable = "Cloudmere.exe";
  options.date = "2026-12-21T12:00:00Z";
  // Small pieces: a few dozen of them, so progress and interruptions have
  // room to happen.
  options.tailles = {8 * 1024, 32 * 1024, 64 * 1024};
  auto publication = lanceur::publier(source_, arbre_, options);
  if (!publication) throw std::runtime_error("publication: " + publication.error());
  // Replaced only on success: after a throw, manifeste() still describes the previous publication.
  publication_ = std::move(*publication);
}

ResultatProcessus JeuPublie::lancer(std::vector<std::string> arguments, OptionsProcessus options) {
  // try_emplace leaves an entry the caller already set, so a test can point the launcher at
  // another address.
  options.environnement.try_emplace("LANCEUR_SERVEUR", adresse_);
  arguments.insert(arguments.begin(), donnees_.string());
  return essai(std::move(arguments), std::move(options));
}

std::uint64_t JeuPublie::taille_jeu() const {
  std::uint64_t total = 0;
  for (const Fichier& f : manifeste().fichiers) total += f.taille;
  return total;
}

std::uint64_t JeuPublie::z_distincts() const {
  // Keyed by hash, so a repeated piece counts once: pieces a (10), b (20), a (10) add up to 30,
  // not 40.
  std::map<std::string, std::uint64_t> z;
  for (const Fichier& f : manifeste().fichiers)
    for (const Morceau& m : f.morceaux) z[m.h] = m.z;
  std::uint64_t total = 0;
  for (const auto& [h, taille] : z) total += taille;
  return total;
}

std::set<std::string> JeuPublie::hachages() const {
  std::set<std::string> h;
  for (const Fichier& f : manifeste().fichiers)
    for (const Morceau& m : f.morceaux) h.insert(m.h);
  return h;
}

std::string JeuPublie::chemin_serveur(const std::string& h) { return chemin_morceau(h); }

::testing::AssertionResult JeuPublie::jeu_complet() const {
  const fs::path jeu = dossier_jeu();
  // Two files the launcher itself leaves in the folder, absent from the manifest but required
  // here.
  std::set<std::string> attendus{"lanceur-nuvolane.txt", "lanceur-version.json"};
  for (const Fichier& f : manifeste().fichiers) {
    attendus.insert(f.chemin);
    if (lire_fichier(jeu / f.chemin) != lire_fichier(source_ / f.chemin) ||
        !fs::is_regular_file(jeu / f.chemin))
      return ::testing::AssertionFailure() << f.chemin << " differs from the published file";
  }
  std::set<std::string> trouves;
  // Directories are skipped, so a leftover empty folder goes unseen by this comparison. Paths are
  // made relative with forward slashes to compare with manifest paths.
  for (const auto& entree : fs::recursive_directory_iterator(jeu))
    if (!entree.is_directory()) trouves.insert(entree.path().lexically_relative(jeu).generic_string());
  if (trouves != attendus) {
    auto echec = ::testing::AssertionFailure() << "game folder holds:";
    for (const auto& t : trouves) echec << " " << t;
    return echec;
  }
  // Needs its own check, because an empty cache folder adds nothing to the set above.
  if (fs::exists(jeu / "lanceur-telechargement"))
    return ::testing::AssertionFailure() << "the piece cache remains";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult JeuPublie::aucun_fichier_partiel(
    const std::map<std::string, std::string>& anciens) const {
  for (const Fichier& f : manifeste().fichiers) {
    const fs::path chemin = dossier_jeu() / f.chemin;
    // An absent file is acceptable: an interrupted run may not have reached it yet.
    if (!fs::exists(chemin)) continue;
    const std::string contenu = lire_fichier(chemin);
    const auto ancien = anciens.find(f.chemin);
    if (contenu != lire_fichier(source_ / f.chemin) && (ancien == anciens.end() || contenu != ancien->second))
      return ::testing::AssertionFailure() << f.chemin << " is under its final name but not whole";
  }
  return ::testing::AssertionSuccess();
}

JeuPublie::Cache JeuPublie::morceaux_en_cache() const {
  Cache cache;
  const fs::path dossier = dossier_jeu() / "lanceur-telechargement";
  if (!fs::is_directory(dossier)) return cache;
  for (const auto& entree : fs::directory_iterator(dossier)) {
    const std::string nom = entree.path().filename().string();
    if (!nom.ends_with(".zst")) continue;
    const std::string h = nom.substr(0, nom.size() - 4);
    // Compared with the piece in the tree on disk, not fetched from the server, so faults set on
    // the server don't affect the verdict.
    const bool intact = lire_fichier(entree.path()) == lire_fichier(arbre_ / chemin_serveur(h));
    (intact ? cache.intacts : cache.autres).insert(h);
  }
  return cache;
}

std::map<std::string, std::string> JeuPublie::contenus() const {
  // Read from the source as it is now: to use the result as the old contents in
  // aucun_fichier_partiel, call this before publier, which erases that folder.
  std::map<std::string, std::string> c;
  for (const Fichier& f : manifeste().fichiers) c[f.chemin] = lire_fichier(source_ / f.chemin);
  return c;
}

}  // namespace lanceur::test
