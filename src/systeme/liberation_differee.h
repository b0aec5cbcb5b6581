// Deletions whose freed space is given back later, on a few threads. On a
// volume that discards freed blocks (an SSD mounted with discard, a thin
// virtual disk) deleting a file that has reached the disk waits for the
// device, once per file: thousands of files deleted one after the other wait
// thousands of times. Here the name goes at once, in the caller's order and
// with the deletion's own error, while a handle kept on the file holds its
// blocks; the threads close those handles several at a time, so the device
// handles their discards together. Everything is given back before the
// object is destroyed. One thread deletes through an object at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <system_error>

namespace lanceur {

class LiberationDifferee {
 public:
  // The threads start with the first file to give back.
  LiberationDifferee();
  // Waits until every deleted file's space is given back.
  ~LiberationDifferee();
  LiberationDifferee(const LiberationDifferee&) = delete;
  LiberationDifferee& operator=(const LiberationDifferee&) = delete;

  // Deletes the entry at `chemin` as supprimer_entree does a file, a special
  // file or a link (the link itself), never a folder: the name is gone on
  // return, the error is the system's own, and nothing at the path is
  // success.
  std::error_code supprimer(const std::filesystem::path& chemin);

  // The backend's own state, complete only there (its tree deletion gives
  // handles to it).
  struct Etat;
  Etat& etat() { return *etat_; }

 private:
  std::unique_ptr<Etat> etat_;
};

}  // namespace lanceur
