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

constexpr int FILS_LIBERATION = 16;

}  // namespace

LiberationDifferee::LiberationDifferee() : etat_(std::make_unique<Etat>()) {}

LiberationDifferee::~LiberationDifferee() = default;

LiberationDifferee::Etat::~Etat() {
  {
    std::lock_guard garde(verrou);
    arret = true;
  }
  pour_fils.notify_all();
  fils.clear();  // each thread closes what is left before it ends
}

void LiberationDifferee::Etat::fermer_en_boucle() {
  std::unique_lock garde(verrou);
  for (;;) {
    pour_fils.wait(garde, [this] { return arret || !poignees.empty(); });
    if (poignees.empty()) return;
    const int poignee = poignees.front();
    poignees.pop_front();
    garde.unlock();
    pour_appelant.notify_one();
    // The last handle on an unlinked file: its blocks are freed (and
    // discarded) here.
    ::close(poignee);
    garde.lock();
  }
}

void LiberationDifferee::Etat::garder(int poignee) {
  if (!demarre) {
    demarre = true;
    try {
      for (int i = 0; i < FILS_LIBERATION; ++i) fils.emplace_back([this] { fermer_en_boucle(); });
    } catch (const std::system_error&) {
      // Fewer threads, or none.
    }
  }
  if (fils.empty()) {
    ::close(poignee);
    return;
  }
  {
    std::unique_lock garde(verrou);
    pour_appelant.wait(garde, [this] { return poignees.size() < POIGNEES_MAX; });
    poignees.push_back(poignee);
  }
  pour_fils.notify_one();
}

std::error_code LiberationDifferee::supprimer(const std::filesystem::path& chemin) {
  return posix::supprimer_dans(*this, AT_FDCWD, chemin.c_str());
}

namespace posix {

std::error_code supprimer_dans(LiberationDifferee& liberation, int dossier, const char* nom) {
  // O_PATH opens without reading anything (a named pipe does not block, no
  // right to read is needed) and O_NOFOLLOW keeps a link itself: the handle
  // only holds the entry that the unlink removes.
  Descripteur poignee(::openat(dossier, nom, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (::unlinkat(dossier, nom, 0) != 0) return errno == ENOENT ? std::error_code() : derniere_erreur();
  if (poignee.get() >= 0) liberation.etat().garder(poignee.relacher());
  return {};
}

}  // namespace posix

}  // namespace lanceur
