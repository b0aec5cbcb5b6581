// The rebuilt files' SHA-256, computed beside the writer: each file's bytes
// are hashed in their order on one of a few threads, so several files are
// hashed at once while the writer goes on with the next ones.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "main/services/empreinte.h"

namespace lanceur {

class EmpreintesEnFond {
 public:
  // Bytes shared with the writes; released by whichever is done last.
  using Octets = std::shared_ptr<const std::string>;
  class Calcul;

  // With no `fils`, every byte is hashed in place, at once.
  explicit EmpreintesEnFond(int fils);
  // Hashes what is queued, then stops the threads.
  ~EmpreintesEnFond();
  EmpreintesEnFond(const EmpreintesEnFond&) = delete;
  EmpreintesEnFond& operator=(const EmpreintesEnFond&) = delete;

  // One file's digest, on the thread with the fewest bytes still to hash.
  std::shared_ptr<Calcul> commencer();
  // Feeds `octets` after everything given before for the same file.
  void ajouter(const std::shared_ptr<Calcul>& calcul, Octets octets);
  // No more bytes for the file.
  void terminer(const std::shared_ptr<Calcul>& calcul);
  // Waits for terminer's turn: the digest text of every byte added.
  std::string attendre(Calcul& calcul);

 private:
  struct Fil;
  struct Travail {
    std::shared_ptr<Calcul> calcul;
    Octets octets;  // none: the end of the file
  };

  static void executer(Travail& travail);
  void boucler(Fil& fil);

  std::vector<std::unique_ptr<Fil>> fils_;
};

class EmpreintesEnFond::Calcul {
  friend class EmpreintesEnFond;
  Fil* fil_ = nullptr;  // none: hashed in place
  CalculSha256 sha_;    // touched only by its thread
  bool fini_ = false;   // guarded by its thread's lock
  std::string texte_;
};

}  // namespace lanceur
