// Private to the rebuild: where a rebuilt file's piece comes from, an intact
// local file, the piece cache, or the server and then the cache again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "installation/client_http.h"
#include "installation/manifeste.h"
#include "installation/planification.h"
#include "installation/telechargement.h"
#include "main/services/resultat.h"

namespace lanceur {

class SourceMorceaux {
 public:
  // Every argument must outlive the object.
  SourceMorceaux(const IndexMorceaux& index, const std::filesystem::path& dossier_telechargement,
                 const ClientHttp& client, const Attente& attente)
      : index_(index), cache_(dossier_telechargement), client_(client), attente_(attente) {}

  // The piece's decompressed bytes, checked against its hash: from the index
  // when the place it names holds them, else from the cache, else fetched
  // into the cache and read from there (at most twice, one download between).
  // A cached copy that does not decode to the piece is deleted; one that
  // can't be read is left alone. Errors: the system text when the cache
  // folder can't be made, the download's text, "a piece of the game can't be
  // found".
  Resultat<std::string> obtenir(const Morceau& morceau) const;

  // The first two ways of `obtenir` without touching the disk: the bytes
  // when the index or the cache holds them, nothing otherwise (a damaged
  // cached copy stays for `obtenir` to judge). Safe from several threads.
  std::optional<std::string> anticiper(const Morceau& morceau) const;

 private:
  const IndexMorceaux& index_;
  const std::filesystem::path& cache_;
  const ClientHttp& client_;
  const Attente& attente_;
};

}  // namespace lanceur
