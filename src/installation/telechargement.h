// The download phase: the pieces of the plan fetched from the game server
// into the piece cache by six workers sharing one queue, each piece tried up
// to four times, decoded and checked for size and SHA-256 before its
// compressed bytes get their final "<h>.zst" name by a rename.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installation/client_http.h"
#include "installation/manifeste.h"
#include "main/services/progression.h"
#include "main/services/resultat.h"

namespace lanceur {

inline constexpr int NOMBRE_TRAVAILLEURS = 6;
inline constexpr int ESSAIS_MORCEAU = 4;

// Bodies longer than this are refused whatever the piece, so that six workers
// hold bounded memory. The publisher cuts pieces of at most 4 MiB.
inline constexpr std::uint64_t PLAFOND_CORPS_MORCEAU = 256ull << 20;

// The most bytes a piece's body may take: what one zstd frame of its `t`
// bytes can take (ZSTD_compressBound), never more than
// PLAFOND_CORPS_MORCEAU. Its `z` is never compared with what arrives: it
// counts progress and space only.
std::uint64_t plafond_corps_morceau(const Morceau& morceau);

// "can't write the file ({})" with the short text of the file error.
std::string message_ecriture_impossible(const std::error_code& erreur);

// How a worker pauses before a new attempt (2 × i seconds before attempt i).
// The real one sleeps; tests hand in one that only records.
using Attente = std::function<void(std::chrono::seconds)>;
void attendre_vraiment(std::chrono::seconds duree);

// The cache name of a piece, "<h>.zst".
std::filesystem::path chemin_morceau_cache(const std::filesystem::path& dossier_telechargement,
                                           const Morceau& morceau);

// The decoded bytes of a piece's compressed form when they are exactly the
// piece: "unreadable piece ({})" when zstd refuses the data, "piece damaged
// during the transfer" when the bytes are not `t` long or do not hash to `h`.
// Decoding stops as soon as the output passes `t` bytes.
Resultat<std::string> decoder_morceau(std::string_view compresse, const Morceau& morceau);

// What the workers of one phase share. `erreur` and `file` each have their
// own lock and no thread holds both.
struct PartageTelechargement {
  PartageTelechargement(const ClientHttp& client_, const std::filesystem::path& dossier,
                        SuiviProgression& suivi_, const Attente& attente_)
      : client(client_), dossier_telechargement(dossier), suivi(suivi_), attente(attente_) {}

  std::mutex verrou_erreur;
  std::optional<std::string> erreur;
  std::mutex verrou_file;
  std::deque<Morceau> file;
  std::atomic<std::uint64_t> fait{0};
  std::uint64_t total = 0;
  const ClientHttp& client;
  const std::filesystem::path& dossier_telechargement;
  SuiviProgression& suivi;
  const Attente& attente;
};

// Success once "<h>.zst" is in the cache: found there already (whatever it
// is; the rebuild checks it), or fetched, checked and renamed into place.
Resultat<void> telecharger_morceau(const ClientHttp& client, const Morceau& morceau,
                                   const std::filesystem::path& dossier_telechargement,
                                   const Attente& attente = attendre_vraiment);

// Creates the cache folder, reports "telechargement" 0 / total (forced), runs
// the six workers until the queue is empty or one fails, and reports total /
// total (forced) on success. The error stored last is the phase's error; the
// workers never outlive the call.
Resultat<void> telecharger_morceaux(const ClientHttp& client, std::vector<Morceau> morceaux,
                                    const std::filesystem::path& dossier_telechargement,
                                    SuiviProgression& suivi, const Attente& attente = attendre_vraiment);

}  // namespace lanceur
