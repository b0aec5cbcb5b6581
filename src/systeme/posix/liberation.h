// Private to the POSIX backend: the deferred deletion's threads, and the
// deletion inside a folder open as a descriptor, for the tree deletion's walk.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "systeme/liberation_differee.h"

namespace lanceur {

struct LiberationDifferee::Etat {
  ~Etat();
  // Takes over a handle that keeps a deleted file's blocks.
  void garder(int poignee);
  void fermer_en_boucle();

  std::mutex verrou;
  std::condition_variable pour_fils;
  std::condition_variable pour_appelant;
  std::deque<int> poignees;
  bool arret = false;
  bool demarre = false;
  std::vector<std::jthread> fils;  // none when they can't start: handles then close at once
};

namespace posix {

// unlinkat(dossier, nom, 0), its space given back by `liberation`: the
// unlink's own error (EISDIR for a folder), nothing at the path included.
std::error_code supprimer_dans(LiberationDifferee& liberation, int dossier, const char* nom);

}  // namespace posix

}  // namespace lanceur
