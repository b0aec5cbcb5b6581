// Private to the rebuild. Its read-ahead: a few threads obtain the pieces of
// the files to write from the index or the cache ahead of the writer, in the
// files' order and with a fixed bound on the bytes they hold, while the
// writer appends, hashes and writes. Nothing they do is seen on disk: a piece
// they could not get (missing, damaged, unreadable) comes back empty and the
// writer takes the whole sequential way for it (the deletion rule, the
// server), in order, so reports, written files and the first error are those
// of a rebuild on one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installation/manifeste.h"
#include "installation/reconstruction/source_morceaux.h"

namespace lanceur {

class LectureAnticipee {
 public:
  // `fichiers` and `source` must outlive the object. With no `lecteurs`
  // every piece comes back empty.
  LectureAnticipee(const std::vector<Fichier>& fichiers, const SourceMorceaux& source, int lecteurs);
  // Stops the threads, dropping what they hold.
  ~LectureAnticipee();
  LectureAnticipee(const LectureAnticipee&) = delete;
  LectureAnticipee& operator=(const LectureAnticipee&) = delete;

  // The next piece in order (every piece of every file, each once): its
  // checked bytes, or nothing when the threads did not find them.
  std::optional<std::string> suivant();

 private:
  class Etat;
  std::unique_ptr<Etat> etat_;
};

}  // namespace lanceur
