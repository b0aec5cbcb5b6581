// The plan of an install, update or repair, worked out before the disk is
// touched: which server files to rebuild, where intact local files already
// hold pieces, which pieces must come from the server, and the space the work
// needs. Nothing here writes; normal mode reads metadata only, repair mode
// hashes each present file once, several files at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dossiers/marge_espace.h"
#include "installation/manifeste.h"
#include "main/services/resultat.h"

namespace lanceur {

// One place on disk where a piece may be read. Only a candidate: the reader
// checks the bytes against the piece's hash before using them.
struct MorceauLocal {
  std::filesystem::path fichier;
  std::uint64_t decalage = 0;
  std::uint64_t longueur = 0;

  bool operator==(const MorceauLocal&) const = default;
};

// Piece hash -> the first place found that should hold it.
using IndexMorceaux = std::unordered_map<std::string, MorceauLocal>;

// Whether `chemin` is a file (links followed) of exactly `taille` bytes.
bool est_fichier_de_taille(const std::filesystem::path& chemin, std::uint64_t taille);

// Threads that hash the present files in repair mode, one file each.
inline constexpr int HACHEURS_REPARATION = 4;

// The server files to rebuild, in server order. A file is kept when it is
// missing or of another size; otherwise, in repair mode, when its SHA-256
// differs from the server's, and in normal mode when the installed copy does
// not list its path with the server's SHA-256. Fails with the first refused
// path, before any file is read.
Resultat<std::vector<Fichier>> lister_fichiers_a_ecrire(const std::filesystem::path& dossier_jeu,
                                                        const std::optional<Manifeste>& local,
                                                        const std::vector<Fichier>& fichiers_serveur,
                                                        bool reparer);

// The same choice as ranks into `fichiers_serveur`, in order: a manifest
// may list hundreds of thousands of files, and the install lends them to the
// rebuild rather than copy them.
Resultat<std::vector<std::size_t>> rangs_a_ecrire(const std::filesystem::path& dossier_jeu,
                                                  const std::optional<Manifeste>& local,
                                                  const std::vector<Fichier>& fichiers_serveur, bool reparer);

// Every piece of every present file of both manifests (local first), at its
// offset. Server files that the installed copy lists with another SHA-256
// are left out. The first place found for a hash wins.
IndexMorceaux indexer_morceaux_locaux(const std::filesystem::path& dossier_jeu,
                                      const std::optional<Manifeste>& local, const Manifeste& serveur);

// The same index limited to the pieces of `a_ecrire`, the only ones ever
// looked up in it: a present game of many files would otherwise give an
// entry, with its joined path, for every piece. Files that hold none of them
// are neither joined nor measured.
IndexMorceaux indexer_morceaux_locaux(const std::filesystem::path& dossier_jeu,
                                      const std::optional<Manifeste>& local, const Manifeste& serveur,
                                      const std::vector<Fichier>& a_ecrire);

// The same, for the files to write given as ranks into `serveur`'s files
// (rangs_a_ecrire): nothing copied.
IndexMorceaux indexer_morceaux_des_rangs(const std::filesystem::path& dossier_jeu,
                                         const std::optional<Manifeste>& local, const Manifeste& serveur,
                                         const std::vector<std::size_t>& rangs);

// The pieces of the files to write that neither the index nor the cache
// (anything named "<h>.zst") holds, each hash once, in order of first use.
std::vector<Morceau> lister_morceaux_a_telecharger(const std::vector<Fichier>& a_ecrire,
                                                   const IndexMorceaux& index,
                                                   const std::filesystem::path& dossier_telechargement);

// Sum of `z` over the pieces.
std::uint64_t taille_a_telecharger(const std::vector<Morceau>& morceaux);

// 0 with nothing to write; else the pieces' `z`, the files' `taille` and
// MARGE_ESPACE. The sum saturates rather than wrap, so an absurd manifest can
// never look small.
std::uint64_t calculer_besoin(const std::vector<Fichier>& a_ecrire,
                              const std::vector<Morceau>& a_telecharger);

// What the state query shows of a plan in normal mode, by the rules above
// (`lister_fichiers_a_ecrire`, `indexer_morceaux_locaux`, then the sums of
// `taille_a_telecharger` and `calculer_besoin`) without copying a record: a
// manifest may list hundreds of thousands of files. Fails with the first
// refused path.
struct Besoins {
  std::uint64_t a_telecharger = 0;
  std::uint64_t besoin = 0;
};
Resultat<Besoins> evaluer_besoins(const std::filesystem::path& dossier_jeu,
                                  const std::optional<Manifeste>& local, const Manifeste& serveur,
                                  const std::filesystem::path& dossier_telechargement);

}  // namespace lanceur
