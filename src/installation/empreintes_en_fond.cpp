/*
 * Computes the SHA-256 of several files at once, each on one thread of a small pool. commencer
 * ties a file to a thread, ajouter and terminer queue its work there, boucler runs that queue in
 * order, and attendre blocks until the end entry has been run. Each thread's lock guards its
 * queue, its byte count and the finished flag of its files. A Calcul keeps a bare pointer to its
 * thread, so attendre must be called while the EmpreintesEnFond still exists.
 */
#include "installation/empreintes_en_fond.h"

#include <system_error>
#include <utility>

namespace lanceur {

struct EmpreintesEnFond::Fil {
  std::mutex verrou;
  std::condition_variable pour_fil;
  std::condition_variable pour_attente;
  std::deque<Travail> file;
  std::uint64_t octets = 0;  // queued, not yet hashed
  bool arret = false;
  // Declared last so it is destroyed first: the jthread joins before the lock, conditions and
  // queue it uses go away.
  std::jthread fil;
};

EmpreintesEnFond::EmpreintesEnFond(int fils) {
  try {
    for (int i = 0; i < fils; ++i) {
      auto fil = std::make_unique<Fil>();
      Fil& f = *fil;
      // Stored before the thread starts, so a failed start leaves a last entry whose thread is not
      // joinable, which the handler removes. The heap allocation keeps `f` valid when the vector
      // grows.
      fils_.push_back(std::move(fil));
      f.fil = std::jthread([this, &f] { boucler(f); });
    }
  } catch (const std::system_error&) {
    // Fewer threads; with none the bytes are hashed in place.
    if (!fils_.empty() && !fils_.back()->fil.joinable()) fils_.pop_back();
  }
}

EmpreintesEnFond::~EmpreintesEnFond() {
  // Every thread is told to stop before the first join, so they empty their queues side by side.
  for (const auto& f : fils_) {
    {
      std::lock_guard garde(f->verrou);
      f->arret = true;
    }
    f->pour_fil.notify_one();
  }
  // Each thread ends once its queue is empty.
  fils_.clear();
}

void EmpreintesEnFond::executer(Travail& travail) {
  Calcul& c = *travail.calcul;
  if (travail.octets) {
    c.sha_.ajouter(*travail.octets);
  } else {
    c.texte_ = hexa_sha256(c.sha_.terminer());
  }
}

void EmpreintesEnFond::boucler(Fil& fil) {
  std::unique_lock garde(fil.verrou);
  for (;;) {
    fil.pour_fil.wait(garde, [&] { return fil.arret || !fil.file.empty(); });
    // A stop request alone does not end the loop: entries still queued are run first.
    if (fil.file.empty()) return;
    Travail travail = std::move(fil.file.front());
    fil.file.pop_front();
    garde.unlock();
    executer(travail);
    const std::size_t taille = travail.octets ? travail.octets->size() : 0;
    const bool fin = !travail.octets;
    // Released unlocked: the last holder of the bytes gives their room back
    // to the writer.
    travail.octets.reset();
    garde.lock();
    // Taken off only after hashing, so commencer still counts the block in progress.
    fil.octets -= taille;
    if (fin) {
      // Set under the lock after executer wrote the text unlocked: whoever sees the flag also sees
      // the full digest.
      travail.calcul->fini_ = true;
      fil.pour_attente.notify_all();
    }
  }
}

std::shared_ptr<EmpreintesEnFond::Calcul> EmpreintesEnFond::commencer() {
  auto calcul = std::make_shared<Calcul>();
  Fil* choisi = nullptr;
  std::uint64_t moins = 0;
  for (const auto& f : fils_) {
    std::lock_guard garde(f->verrou);
    // On a tie the earlier thread stays: with 5, 2 and 2 MB queued, the second is chosen.
    if (choisi == nullptr || f->octets < moins) choisi = f.get(), moins = f->octets;
  }
  calcul->fil_ = choisi;
  return calcul;
}

void EmpreintesEnFond::ajouter(const std::shared_ptr<Calcul>& calcul, Octets octets) {
  // `octets` must not be null, since a null entry marks the end of the file.
  Travail travail{calcul, std::move(octets)};
  Fil* fil = calcul->fil_;
  if (fil == nullptr) {
    executer(travail);
    return;
  }
  {
    std::lock_guard garde(fil->verrou);
    fil->octets += travail.octets->size();
    fil->file.push_back(std::move(travail));
  }
  fil->pour_fil.notify_one();
}

void EmpreintesEnFond::terminer(const std::shared_ptr<Calcul>& calcul) {
  Travail travail{calcul, nullptr};
  Fil* fil = calcul->fil_;
  if (fil == nullptr) {
    executer(travail);
    calcul->fini_ = true;
    return;
  }
  {
    std::lock_guard garde(fil->verrou);
    fil->file.push_back(std::move(travail));
  }
  fil->pour_fil.notify_one();
}

std::string EmpreintesEnFond::attendre(Calcul& calcul) {
  Fil* fil = calcul.fil_;
  if (fil == nullptr) return calcul.texte_;
  std::unique_lock garde(fil->verrou);
  // Needs an earlier terminer for this file, otherwise the flag never comes and the wait does not
  // end.
  fil->pour_attente.wait(garde, [&] { return calcul.fini_; });
  return calcul.texte_;
}

}  // namespace lanceur
