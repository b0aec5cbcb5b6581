// Private to the rebuild. Its writes, file checks and "assemblage" reports,
// carried out behind the writer: several files are written and read back
// as they grow at once, on a few threads, while the writer goes on with the
// next pieces and files. Every step has its rank in the writer's order: a
// report passes only once every step before it has succeeded, the failure
// kept is the one of the lowest rank, and no step after a known failure is
// begun. The reports and the failure are thus those of a rebuild done in
// place, one step after the other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "main/services/progression.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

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
  EcritureEnFond(SuiviProgression& suivi, std::string_view etape, int fils);
  // Waits for every step, then stops the threads.
  ~EcritureEnFond();
  EcritureEnFond(const EcritureEnFond&) = delete;
  EcritureEnFond& operator=(const EcritureEnFond&) = delete;

  // Starts the file at `temporaire`, written through `fichier`, whose
  // `taille` bytes must give the digest text `sha256`; `chemin` names it in
  // the failure. A file not ended by terminer() is closed unchecked.
  void commencer(FichierEcriture fichier, std::filesystem::path temporaire, std::string chemin,
                 std::string sha256, std::uint64_t taille);
  // Whether the volume of `dossier` has room for a file of `taille` bytes
  // beside what the files begun still have to write (always, with none): a
  // file begun without that room could take the room an earlier one needs,
  // and fail it where files written one after the other would not.
  bool a_la_place(const std::filesystem::path& dossier, std::uint64_t taille);
  // Waits while too many files begun are still open (each until its flush),
  // so the handles held stay few however small and many the files are.
  void attendre_un_fichier_ferme();
  // Appends the bytes to the current file; waits while the bytes held reach
  // their bound (a single larger piece still passes when nothing else is).
  void ajouter(std::string octets);
  // Ends the current file: flushed to the disk and closed, then checked once
  // read back whole.
  void terminer();
  // The report of the step with `fait` and `total`, not forced, for its turn.
  void signaler(std::uint64_t fait, std::uint64_t total);
  // The rank the next step given will have.
  std::uint64_t rang_suivant() const;
  // The failure, once every step before it is done; nothing otherwise.
  std::optional<PanneEcriture> panne();
  // Waits until every step is done and every report that may pass has
  // passed; the failure, if any.
  std::optional<PanneEcriture> attendre();

 private:
  class Etat;
  std::unique_ptr<Etat> etat_;
};

}  // namespace lanceur
