// The rebuild's writes, file checks and "assemblage" reports, carried out in
// the writer's order on a thread of their own, while the files' digests are
// computed on a few more (empreintes_en_fond.h) and the writer goes on with
// the next pieces and files. A file's check (its close, then its digest
// against the manifest's) passes before anything queued after it, a report
// only once everything queued before it has passed, and nothing queued after
// a failure is carried out: the reports and the failure are those of a
// rebuild done in place, and the writer learns of the failure at its next
// look. Pieces are written as they are given, without a copy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "installation/empreintes_en_fond.h"
#include "main/services/progression.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

// Bytes given to the writes and the digests and not yet done with; a single
// larger piece still passes when nothing else is held.
inline constexpr std::uint64_t OCTETS_EN_ECRITURE = 8ull << 20;

// Why the rebuild stopped: a write or a close that failed, or a file whose
// bytes do not give the manifest's SHA-256 (`abime`: its manifest path).
struct PanneEcriture {
  std::error_code erreur;
  std::optional<std::string> abime;
};

class EcritureEnFond {
 public:
  // With no `fils`, everything is done in place, at once; otherwise one
  // thread writes and `fils` compute digests.
  EcritureEnFond(SuiviProgression& suivi, std::string_view etape, int fils,
                 std::uint64_t plafond = OCTETS_EN_ECRITURE);
  // Waits for what is queued.
  ~EcritureEnFond();
  EcritureEnFond(const EcritureEnFond&) = delete;
  EcritureEnFond& operator=(const EcritureEnFond&) = delete;

  // Starts the file written through `fichier`, whose bytes must give the
  // digest text `sha256`; `chemin` names it in the failure. A file not
  // ended by terminer() is closed unchecked.
  void commencer(FichierEcriture fichier, std::string chemin, std::string sha256);
  // Appends the bytes to the current file; waits while the bound is reached.
  void ajouter(std::string octets);
  // Ends the current file: closed, then checked.
  void terminer();
  // Queues the report of the step with `fait` and `total`, not forced.
  void signaler(std::uint64_t fait, std::uint64_t total);
  // The failure so far, without waiting.
  std::optional<PanneEcriture> panne();
  // Waits until everything queued is done; the failure so far.
  std::optional<PanneEcriture> attendre();

 private:
  struct Poste;
  struct Travail {
    enum class Genre { Ecrire, Terminer, Signaler } genre;
    std::shared_ptr<Poste> poste;
    EmpreintesEnFond::Octets octets;
    std::uint64_t fait = 0;
    std::uint64_t total = 0;
  };

  void executer(Travail& travail, bool sauter);
  void confier(Travail travail);
  void boucler();
  void rendre(std::uint64_t octets);

  SuiviProgression& suivi_;
  std::string_view etape_;
  std::uint64_t plafond_;

  std::mutex verrou_;
  std::condition_variable pour_fil_;
  std::condition_variable pour_ecrivain_;
  std::deque<Travail> file_;
  std::uint64_t tenus_ = 0;
  bool occupe_ = false;
  bool arret_ = false;
  std::optional<PanneEcriture> panne_;

  // Destroyed in this order: the thread, then the digests, which may still
  // give bytes back (through the lock above), then the file left open.
  std::shared_ptr<Poste> courant_;
  EmpreintesEnFond empreintes_;
  std::jthread fil_;  // none when it can't start, or with no `fils`: the work is then done in place
};

}  // namespace lanceur
