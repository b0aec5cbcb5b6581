// The rebuild of an install: every file to write made from its pieces beside
// the old one as "<file>.nouveau", checked against its SHA-256, then swapped
// in. Its parts, in src/installation/reconstruction/, follow the bytes: where
// a piece comes from (source_morceaux), read ahead of the writer on a few
// threads (lecture_anticipee), written behind it and read back to be checked,
// several files at once (ecriture_en_fond, relecture), the writer that runs
// them in the files' order (reconstruction.cpp), and the swap (echange.cpp).
// The reports, the files written and the first failure are those of a
// rebuild done on one thread, one file after the other; the bytes held do
// not grow with the game's size.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "installation/client_http.h"
#include "installation/manifeste.h"
#include "installation/planification.h"
#include "installation/telechargement.h"
#include "main/services/progression.h"
#include "main/services/resultat.h"

namespace lanceur {

class LiberationDifferee;

// Threads that read pieces ahead of the rebuild's writer.
inline constexpr int LECTEURS_ANTICIPES = 6;

// Where the pieces come from: intact pieces of the local files (`index`),
// the piece cache, and the server for what neither holds, `attente` pausing
// between its attempts.
struct ProvenanceMorceaux {
  const IndexMorceaux& index;
  const std::filesystem::path& cache;
  const ClientHttp& client;
  const Attente& attente;
};

// Rebuilds `a_ecrire` in `dossier_jeu`, in order, reporting the stage
// "assemblage" against the files' total size. A manifest path given twice
// (or two texts naming one file) is rebuilt once, for its first entry.
// `lecteurs` threads read ahead, and as many write and check; with 0 the
// writer does everything alone, with the same outcome. On failure the
// "<file>.nouveau" files of this run are deleted, and the folders made for
// the files after the failing one; the error is the first in the files'
// order: a folder or a file that can't be made or written, "file damaged
// after assembly: <path>", or a piece's. The rebuilt files waiting for the
// swap are given as ranks into `a_ecrire`, in order: a path is joined again
// when needed rather than kept, for a game may have hundreds of thousands.
Resultat<std::vector<std::size_t>> reconstruire(const std::filesystem::path& dossier_jeu,
                                                const std::vector<Fichier>& a_ecrire,
                                                const ProvenanceMorceaux& provenance, int lecteurs,
                                                SuiviProgression& suivi);

// Puts each rebuilt file (`assembles`: ranks into `a_ecrire`, as
// reconstruire gives them) in place of its old one, in order: the old file is
// deleted (its space given back through `liberation`), the new one renamed.
// The rebuilt files' bytes are on the disk already; once every file is in
// place, the folders holding them, up to the game folder's own entry, are
// flushed, so that a power cut after the call finds every new name. Errors:
// "a game file is locked: close the game and try again" when the old file (or
// a folder in its place) can't go, "can't replace the file (…)", the system's
// text when a folder can't be flushed.
Resultat<void> echanger(const std::filesystem::path& dossier_jeu, const std::vector<Fichier>& a_ecrire,
                        const std::vector<std::size_t>& assembles, LiberationDifferee& liberation);

}  // namespace lanceur
