// The rebuild's writes, file checks and "assemblage" reports, carried out
// behind the writer. Each file goes to one of a few threads, which writes its
// pieces in order and closes it, and to one of a few more, which reads the
// file back as it grows and computes its SHA-256, to compare with the
// manifest's once the file is closed; several files are written and checked
// at once while the writer goes on with the next pieces and files, and no
// byte is held for the check. Every step has its rank in the writer's order:
// a report passes only once every step before it has succeeded, the failure
// kept is the one of the lowest rank, and no step after a known failure is
// begun. The reports and the failure are thus those of a rebuild done in
// place, one step after the other.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "main/services/progression.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

// Bytes given to the writes and not yet written; a single larger piece still
// passes when nothing else is held.
inline constexpr std::uint64_t OCTETS_EN_ECRITURE = 8ull << 20;

// Why the rebuild stopped: a write or a close that failed, or a file whose
// bytes do not give the manifest's SHA-256 (`abime`: its manifest path).
struct PanneEcriture {
  std::error_code erreur;
  std::optional<std::string> abime;
  std::uint64_t rang = 0;  // of the step that failed
};

class EcritureEnFond {
 public:
  // With no `fils`, every step is done in place, at once.
  EcritureEnFond(SuiviProgression& suivi, std::string_view etape, int fils,
                 std::uint64_t plafond = OCTETS_EN_ECRITURE);
  // Waits for every step, then stops the threads.
  ~EcritureEnFond();
  EcritureEnFond(const EcritureEnFond&) = delete;
  EcritureEnFond& operator=(const EcritureEnFond&) = delete;

  // Starts the file at `temporaire`, written through `fichier`, whose bytes
  // must give the digest text `sha256`; `chemin` names it in the failure. A
  // file not ended by terminer() is closed unchecked.
  void commencer(FichierEcriture fichier, std::filesystem::path temporaire, std::string chemin,
                 std::string sha256);
  // Appends the bytes to the current file; waits while the bound is reached.
  void ajouter(std::string octets);
  // Ends the current file: closed, then checked once read back whole.
  void terminer();
  // The report of the step with `fait` and `total`, not forced, for its turn.
  void signaler(std::uint64_t fait, std::uint64_t total);
  // The rank the next step given will have.
  std::uint64_t rang_suivant() const { return rang_suivant_; }
  // The failure, once every step before it is done; nothing otherwise.
  std::optional<PanneEcriture> panne();
  // Waits until every step is done and every report that may pass has
  // passed; the failure, if any.
  std::optional<PanneEcriture> attendre();

 private:
  struct Poste;
  struct Voie;
  struct Verificateur;
  struct Travail {
    std::uint64_t rang = 0;
    std::shared_ptr<Poste> poste;
    std::string octets;  // empty: the end of the file
    bool fin = false;
  };
  struct Rapport {
    std::uint64_t rang;
    std::uint64_t fait;
    std::uint64_t total;
  };

  // Carries out the step, which ends now or, for a file's check, once its
  // checker has read it whole.
  void executer(Travail& travail, bool sauter);
  void confier(Travail travail);
  void boucler(Voie& voie);
  void verifier(Verificateur& verificateur);
  // The step of this rank is done, with its failure if any.
  void conclure(std::uint64_t rang, std::optional<PanneEcriture> panne);
  // Passes the reports whose turn has come, one thread at a time.
  void emettre();
  // Locked: whether every step before this rank is done.
  bool fait_avant(std::uint64_t rang) const;
  // Locked: whether the report of this rank may pass now.
  bool peut_passer(std::uint64_t rang) const;

  SuiviProgression& suivi_;
  std::string_view etape_;
  std::uint64_t plafond_;
  std::uint64_t rang_suivant_ = 0;  // the writer's own
  std::shared_ptr<Poste> courant_;  // the writer's own

  std::mutex verrou_;
  std::condition_variable pour_ecrivain_;
  std::set<std::uint64_t> en_cours_;  // ranks of the steps given and not done
  std::deque<Rapport> rapports_;      // waiting for their turn
  bool emission_ = false;
  std::uint64_t tenus_ = 0;
  bool arret_ = false;
  std::condition_variable pour_verificateurs_;
  std::optional<PanneEcriture> echec_;        // the one of the lowest rank so far
  std::vector<std::unique_ptr<Voie>> voies_;  // none: every step in place
  // None: each file is read back whole once closed, on its writing thread.
  std::vector<std::unique_ptr<Verificateur>> verificateurs_;
};

}  // namespace lanceur
