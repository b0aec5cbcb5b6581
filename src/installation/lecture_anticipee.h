// The rebuild's read-ahead: a few threads obtain the pieces of the files to
// write from the index or the cache ahead of the writer, in the files' order
// and with a fixed bound on the bytes they hold, while the writer appends,
// hashes and writes. Nothing they do is seen on disk: a piece they could not
// get (missing, damaged, unreadable) comes back empty and the writer takes
// the whole sequential way for it (the deletion rule, the server), in order,
// so reports, written files and the first error are those of a rebuild on
// one thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "installation/assemblage.h"
#include "installation/manifeste.h"

namespace lanceur {

// Decoded and compressed bytes of the pieces taken and not yet handed over;
// a single larger piece still passes when nothing else is held.
inline constexpr std::uint64_t OCTETS_ANTICIPES = 12ull << 20;

class LectureAnticipee {
 public:
  // `fichiers` and `source` must outlive the object. With no `lecteurs`
  // every piece comes back empty.
  LectureAnticipee(const std::vector<Fichier>& fichiers, const SourceMorceaux& source, int lecteurs,
                   std::uint64_t plafond = OCTETS_ANTICIPES);
  // Stops the threads, dropping what they hold.
  ~LectureAnticipee();
  LectureAnticipee(const LectureAnticipee&) = delete;
  LectureAnticipee& operator=(const LectureAnticipee&) = delete;

  // The next piece in order (every piece of every file, each once): its
  // checked bytes, or nothing when the threads did not find them.
  std::optional<std::string> suivant();

 private:
  struct Case {
    bool prete = false;
    std::optional<std::string> octets;
  };

  void lire();
  static std::uint64_t poids(const Morceau& m);

  const SourceMorceaux& source_;
  std::vector<const Morceau*> ordre_;
  std::uint64_t plafond_;

  std::mutex verrou_;
  std::condition_variable pour_lecteurs_;
  std::condition_variable pour_ecrivain_;
  std::size_t pris_ = 0;    // pieces handed to a thread so far
  std::size_t rendus_ = 0;  // pieces handed to the writer so far
  std::uint64_t tenus_ = 0;
  std::deque<Case> fenetre_;  // pieces rendus_ .. pris_ - 1
  bool arret_ = false;
  std::vector<std::jthread> lecteurs_;
};

}  // namespace lanceur
