// The rebuild's two tools: where a piece's bytes come from (an intact local
// file, the piece cache, or the server and then the cache again), and a file
// written through one TAILLE_BLOC buffer and hashed while it is written.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "installation/client_http.h"
#include "installation/ecriture_en_fond.h"
#include "installation/manifeste.h"
#include "installation/planification.h"
#include "installation/telechargement.h"
#include "main/services/empreinte.h"
#include "main/services/resultat.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

class SourceMorceaux {
 public:
  SourceMorceaux(const IndexMorceaux& index, const std::filesystem::path& dossier_telechargement,
                 const ClientHttp& client, const Attente& attente)
      : index_(index), cache_(dossier_telechargement), client_(client), attente_(attente) {}

  // The piece's decompressed bytes, checked against its hash: from the index
  // when the place it names holds them, else from the cache, else fetched
  // into the cache and read from there. A cached copy that does not decode
  // to the piece is deleted; one that can't be read is left alone. Errors:
  // the system text when the cache folder can't be made, the download's
  // text, "a piece of the game can't be found".
  Resultat<std::string> obtenir(const Morceau& morceau) const;

  // The first two ways of `obtenir` without touching the disk: the bytes
  // when the index or the cache holds them, nothing otherwise (a damaged
  // cached copy stays for `obtenir` to judge). Safe from several threads.
  std::optional<std::string> anticiper(const Morceau& morceau) const;

 private:
  std::optional<std::string> depuis_index(const Morceau& morceau) const;
  std::optional<std::string> depuis_cache(const Morceau& morceau, bool effacer_abime) const;

  const IndexMorceaux& index_;
  const std::filesystem::path& cache_;
  const ClientHttp& client_;
  const Attente& attente_;
};

// A file created (or truncated) and filled through a buffer of TAILLE_BLOC
// bytes, its SHA-256 computed from the bytes as they are added. Full buffers
// are written by `ecriture`, in order; a write error shows at the next
// ajouter or at terminer.
class FichierReconstruit {
 public:
  static std::expected<FichierReconstruit, std::error_code> creer(const std::filesystem::path& chemin,
                                                                  EcritureEnFond& ecriture);
  FichierReconstruit(FichierReconstruit&& autre) noexcept;
  FichierReconstruit& operator=(FichierReconstruit&&) = delete;
  // Waits until nothing queued still writes to the file.
  ~FichierReconstruit();

  std::error_code ajouter(std::string_view octets);
  // Flushes the buffer, waits for every write and closes the file.
  std::error_code terminer();
  // The digest text of every byte added; call once, after terminer.
  std::string empreinte();

 private:
  FichierReconstruit(FichierEcriture fichier, EcritureEnFond& ecriture);

  FichierEcriture fichier_;
  EcritureEnFond* ecriture_;
  CalculSha256 calcul_;
  EcritureEnFond::Tampon tampon_;
  std::size_t rempli_ = 0;
};

}  // namespace lanceur
