/*
 * Turns a folder of game files into a server tree of compressed pieces, a manifest and a version
 * record. The options are checked first, then the files are listed and the game's program is
 * settled, all before anything is written. One Publieur then takes the files in sorted order, cuts
 * and hashes each as a stream, and stores its pieces while counting new and reused ones in the
 * shared Publication. An error on the way leaves the pieces already written in the tree, where a
 * later run can reuse them, and "version.json" as it was.
 */
#include "publication/publication.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <span>
#include <system_error>
#include <vector>

#include "installation/ecriture_manifeste.h"
#include "main/services/empreinte.h"
#include "publication/ecriture_atomique.h"
#include "publication/ecriture_version.h"

namespace lanceur {
namespace fs = std::filesystem;

namespace {

struct FichierSource {
  std::string chemin;  // manifest form
  fs::path disque;
};

// A "/" inside the name is allowed, since the writer creates parent folders. "version.json" is
// excluded because the version record, written after the manifest, would replace it.
bool nom_manifeste_sur(const std::string& nom) {
  // The launcher refuses these (and an empty name would be the base itself).
  return !nom.empty() && nom.find("..") == std::string::npos && nom.front() != '/' &&
         nom.find(':') == std::string::npos && nom.find('\\') == std::string::npos && nom != "version.json";
}

bool finit_par_exe(const std::string& chemin) {
  // On a shorter name the subtraction below would wrap and substr would throw.
  if (chemin.size() < 4) return false;
  std::string fin = chemin.substr(chemin.size() - 4);
  std::transform(fin.begin(), fin.end(), fin.begin(), [](unsigned char c) { return std::tolower(c); });
  return fin == ".exe";
}

// True when every component of the outer path begins the inner one, so equal paths count as
// inside. Comparing components, not characters, keeps "/jeu2" out of "/jeu". The weakly canonical
// form resolves links and also accepts a destination that doesn't exist yet.
bool est_sous(const fs::path& interieur, const fs::path& exterieur) {
  std::error_code e1, e2;
  const fs::path a = fs::weakly_canonical(interieur, e1);
  const fs::path b = fs::weakly_canonical(exterieur, e2);
  if (e1 || e2) return false;
  auto [fin_b, fin_a] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return fin_b == b.end();
}

Resultat<std::vector<FichierSource>> lister_source(const fs::path& source) {
  std::error_code erreur;
  if (!fs::is_directory(source, erreur))
    return echec(fmt::format("the game folder {} isn't a folder", source.string()));
  std::vector<FichierSource> fichiers;
  fs::recursive_directory_iterator it(source, erreur), fin;
  for (; !erreur && it != fin; it.increment(erreur)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    // The generic form uses "/" on every platform, as the manifest does.
    fichiers.push_back({fs::relative(it->path(), source).generic_string(), it->path()});
  }
  // A failed increment also ends the loop, so the error has to be tested here or a partial list
  // would pass for a whole one.
  if (erreur) return echec(fmt::format("can't list {}: {}", source.string(), erreur.message()));
  // Directory order is unspecified; sorting by bytes gives the same manifest order on every run.
  std::sort(fichiers.begin(), fichiers.end(),
            [](const FichierSource& a, const FichierSource& b) { return a.chemin < b.chemin; });
  return fichiers;
}

std::string date_presente() {
  // Whole seconds are needed here: with a finer clock, %S would also print a fraction.
  const auto maintenant = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", maintenant);
}

// Keeps one zstd context and one output buffer for all the pieces of a publication. It owns the
// context, so copying is disabled to avoid freeing it twice, and it holds the options by
// reference, so they must outlive it.
class Publieur {
 public:
  Publieur(const fs::path& destination, const OptionsPublication& options)
      : destination_(destination), options_(options), contexte_(ZSTD_createCCtx()) {}
  ~Publieur() { ZSTD_freeCCtx(contexte_); }
  Publieur(const Publieur&) = delete;
  Publieur& operator=(const Publieur&) = delete;

  // Reads the file in blocks, so that memory use depends on the piece sizes and not on the file's.
  // The hash takes each block as it is read, while the cuts follow behind in the same buffer. An
  // empty file gives no pieces, size 0 and the hash of no bytes.
  Resultat<Fichier> publier_fichier(const FichierSource& source, Publication& publication) {
    std::ifstream entree(source.disque, std::ios::binary);
    if (!entree) return echec(fmt::format("can't open {}", source.disque.string()));
    Fichier fichier;
    fichier.chemin = source.chemin;
    CalculSha256 empreinte;
    const std::size_t maximum = options_.tailles.maximum;
    std::vector<std::byte> tampon;
    std::size_t debut = 0;  // first byte of the tampon not yet cut
    bool fin = false;
    for (;;) {
      // Keep at least `maximum` bytes ahead of the cut, so the cuts are those of
      // the whole file.
      if (!fin && tampon.size() - debut < maximum) {
        // Bytes already cut are dropped and the rest moves to the front. With a maximum of 4 MiB
        // and 3 MiB left uncut, those 3 MiB stay and at least 4 MiB more are asked for.
        tampon.erase(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(debut));
        debut = 0;
        const std::size_t avant = tampon.size();
        tampon.resize(avant + std::max(maximum, TAILLE_BLOC));
        entree.read(reinterpret_cast<char*>(tampon.data() + avant),
                    static_cast<std::streamsize>(tampon.size() - avant));
        const auto lus = static_cast<std::size_t>(entree.gcount());
        tampon.resize(avant + lus);
        if (entree.bad()) return echec(fmt::format("can't read {}", source.disque.string()));
        // A short read sets the stream's fail state, but the bytes it did deliver were kept above.
        if (!entree) fin = true;
        empreinte.ajouter(std::span<const std::byte>(tampon.data() + avant, lus));
        continue;
      }
      const std::span<const std::byte> reste(tampon.data() + debut, tampon.size() - debut);
      if (reste.empty()) break;
      const std::size_t longueur = longueur_premier_morceau(reste, options_.tailles);
      auto morceau = ecrire_morceau(reste.first(longueur), publication);
      if (!morceau) return echec(morceau.error());
      fichier.morceaux.push_back(*morceau);
      fichier.taille += longueur;
      debut += longueur;
    }
    fichier.sha256 = hexa_sha256(empreinte.terminer());
    return fichier;
  }

 private:
  // Names a piece by the hash of its uncompressed bytes and compresses it only if the tree has no
  // file of that name. A piece repeated within the game is found this way too.
  Resultat<Morceau> ecrire_morceau(std::span<const std::byte> octets, Publication& publication) {
    Morceau morceau;
    morceau.h = calculer_empreinte(octets);
    morceau.t = octets.size();
    const fs::path chemin = destination_ / chemin_morceau(morceau.h);
    std::error_code erreur;
    const auto taille_existante = fs::file_size(chemin, erreur);
    if (!erreur) {
      // Taken from the disk because the existing file may have been compressed at another level.
      morceau.z = taille_existante;
      ++publication.morceaux_repris;
      return morceau;
    }
    // The buffer has room for the worst case; only the first `taille` bytes are written out.
    compresse_.resize(ZSTD_compressBound(octets.size()));
    const std::size_t taille = ZSTD_compressCCtx(contexte_, compresse_.data(), compresse_.size(),
                                                 octets.data(), octets.size(), options_.niveau);
    if (ZSTD_isError(taille))
      return echec(fmt::format("zstd compression failed: {}", ZSTD_getErrorName(taille)));
    auto ecrit = ecrire_fichier_atomique(chemin, std::string_view(compresse_.data(), taille));
    if (!ecrit) return echec(ecrit.error());
    morceau.z = taille;
    ++publication.morceaux_ecrits;
    return morceau;
  }

  fs::path destination_;
  const OptionsPublication& options_;
  ZSTD_CCtx* contexte_;
  std::vector<char> compresse_;
};

}  // namespace

std::string chemin_morceau(const std::string& h) {
  return fmt::format("morceaux/{}/{}.zst", h.substr(0, 2), h);
}

Resultat<Publication> publier(const fs::path& source, const fs::path& destination,
                              const OptionsPublication& options) {
  if (options.version.empty()) return echec("the version is missing");
  if (!options.tailles.valides())
    return echec(fmt::format("invalid piece sizes (minimum {}, average {}, maximum {})",
                             options.tailles.minimum, options.tailles.moyenne, options.tailles.maximum));
  if (options.niveau < ZSTD_minCLevel() || options.niveau > ZSTD_maxCLevel())
    return echec(fmt::format("invalid zstd level {}", options.niveau));
  // Version "1.2" gives "manifeste-1.2.json". A default name is checked like a given one, so
  // version "1..2" is refused.
  const std::string nom_manifeste = options.nom_manifeste.value_or("manifeste-" + options.version + ".json");
  if (!nom_manifeste_sur(nom_manifeste))
    return echec(fmt::format("the manifest name {} would be refused by the launcher", nom_manifeste));
  // Otherwise the tree's own pieces and records would be listed as game files.
  if (est_sous(destination, source))
    return echec(fmt::format("the server tree {} lies inside the game folder {}", destination.string(),
                             source.string()));

  auto fichiers = lister_source(source);
  if (!fichiers) return echec(fichiers.error());

  Publication publication;
  Manifeste& manifeste = publication.manifeste;
  manifeste.jeu = options.jeu;
  manifeste.version = options.version;
  manifeste.date = options.date.value_or(date_presente());
  manifeste.executable = options.executable;
  if (manifeste.executable.empty()) {
    std::vector<std::string> programmes;
    for (const auto& f : *fichiers)
      if (finit_par_exe(f.chemin)) programmes.push_back(f.chemin);
    if (programmes.size() != 1)
      return echec(fmt::format("found {} files ending in .exe: name the game's program", programmes.size()));
    manifeste.executable = programmes.front();
  } else if (std::none_of(fichiers->begin(), fichiers->end(),
                          [&](const FichierSource& f) { return f.chemin == manifeste.executable; })) {
    // The match is exact, including case and "/" separators.
    return echec(fmt::format("the program {} isn't among the game's files", manifeste.executable));
  }

  Publieur publieur(destination, options);
  for (const auto& f : *fichiers) {
    auto fichier = publieur.publier_fichier(f, publication);
    if (!fichier) return echec(fichier.error());
    manifeste.fichiers.push_back(std::move(*fichier));
  }

  publication.version = {options.version, nom_manifeste};
  // The manifest must be in place before the version record that names it.
  if (auto ecrit = ecrire_fichier_atomique(destination / nom_manifeste, serialiser_manifeste(manifeste));
      !ecrit)
    return echec(ecrit.error());
  if (auto ecrit =
          ecrire_fichier_atomique(destination / "version.json", ecrire_version_serveur(publication.version));
      !ecrit)
    return echec(ecrit.error());
  return publication;
}

}  // namespace lanceur
