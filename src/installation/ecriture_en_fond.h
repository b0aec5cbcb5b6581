// The rebuild's writes and its "assemblage" reports, carried out in order on
// a thread of their own while the writer hashes and fills the next buffer.
// A report passes only once every write queued before it has succeeded, and
// nothing queued after a failed write is carried out, so the reports and the
// bytes on disk are those of writes made in place; the writer learns of a
// failure at its next wait.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "main/services/progression.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

class EcritureEnFond {
 public:
  using Tampon = std::unique_ptr<std::byte[]>;

  // Two buffers of TAILLE_BLOC bytes: one filled, one written.
  EcritureEnFond(SuiviProgression& suivi, std::string_view etape);
  // Waits for what is queued.
  ~EcritureEnFond();
  EcritureEnFond(const EcritureEnFond&) = delete;
  EcritureEnFond& operator=(const EcritureEnFond&) = delete;

  // An empty buffer of TAILLE_BLOC bytes, once one is free.
  Tampon prendre();
  // Queues the first `taille` bytes of `tampon` for `fichier`, which must
  // stay open until attendre() has returned; the buffer then goes back to
  // the pool. With `taille` 0 it only goes back.
  void confier(FichierEcriture& fichier, Tampon tampon, std::size_t taille);
  // Queues the report of the step with `fait` and `total`, not forced.
  void signaler(std::uint64_t fait, std::uint64_t total);
  // The first write error so far, without waiting.
  std::error_code erreur();
  // Waits until everything queued is done; the first write error so far.
  std::error_code attendre();

 private:
  struct Travail {
    FichierEcriture* fichier = nullptr;  // none: a report
    Tampon tampon;
    std::size_t taille = 0;
    std::uint64_t fait = 0;
    std::uint64_t total = 0;
  };

  void executer(Travail& travail, bool sauter);
  void boucler();

  SuiviProgression& suivi_;
  std::string_view etape_;
  std::mutex verrou_;
  std::condition_variable pour_fil_;
  std::condition_variable pour_ecrivain_;
  std::deque<Travail> file_;
  std::vector<Tampon> libres_;
  bool occupe_ = false;
  bool arret_ = false;
  std::error_code erreur_;
  std::jthread fil_;  // none when it can't start: the work is then done in place
};

}  // namespace lanceur
