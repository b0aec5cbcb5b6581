#include "systeme/liberation_differee.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "systeme/posix/descripteur.h"
#include "systeme/posix/liberation.h"

namespace lanceur {

namespace {

// Handles waiting to be closed: enough to keep every thread busy, few enough
// to stay far below the process's limit on open files.
constexpr std::size_t POIGNEES_MAX = 256;

}  // namespace

LiberationDifferee::~LiberationDifferee() {
  {
    std::lock_guard garde(verrou_);
    arret_ = true;
  }
  pour_fils_.notify_all();
  fils_.clear();  // each thread closes what is left before it ends
}

void LiberationDifferee::fermer_en_boucle() {
  std::unique_lock garde(verrou_);
  for (;;) {
    pour_fils_.wait(garde, [this] { return arret_ || !poignees_.empty(); });
    if (poignees_.empty()) return;
    const int poignee = poignees_.front();
    poignees_.pop_front();
    garde.unlock();
    pour_appelant_.notify_one();
    // The last handle on an unlinked file: its blocks are freed (and
    // discarded) here.
    ::close(poignee);
    garde.lock();
  }
}

void LiberationDifferee::garder(int poignee) {
  if (!demarre_) {
    demarre_ = true;
    try {
      for (int i = 0; i < fils_voulus_; ++i) fils_.emplace_back([this] { fermer_en_boucle(); });
    } catch (const std::system_error&) {
      // Fewer threads, or none.
    }
  }
  if (fils_.empty()) {
    ::close(poignee);
    return;
  }
  {
    std::unique_lock garde(verrou_);
    pour_appelant_.wait(garde, [this] { return poignees_.size() < POIGNEES_MAX; });
    poignees_.push_back(poignee);
  }
  pour_fils_.notify_one();
}

std::error_code LiberationDifferee::supprimer(const std::filesystem::path& chemin) {
  return posix::AccesLiberation::supprimer_dans(*this, AT_FDCWD, chemin.c_str());
}

namespace posix {

std::error_code AccesLiberation::supprimer_dans(LiberationDifferee& liberation, int dossier,
                                                const char* nom) {
  // O_PATH opens without reading anything (a named pipe does not block, no
  // right to read is needed) and O_NOFOLLOW keeps a link itself: the handle
  // only holds the entry that the unlink removes.
  Descripteur poignee(::openat(dossier, nom, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (::unlinkat(dossier, nom, 0) != 0) return errno == ENOENT ? std::error_code() : derniere_erreur();
  if (poignee.get() >= 0) liberation.garder(poignee.relacher());
  return {};
}

}  // namespace posix

}  // namespace lanceur
