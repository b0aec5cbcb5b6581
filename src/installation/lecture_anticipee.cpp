#include "installation/lecture_anticipee.h"

#include <exception>
#include <system_error>
#include <utility>

#include "main/services/somme_bornee.h"

namespace lanceur {

// Saturating: an absurd manifest size holds the bound, it never wraps past it.
std::uint64_t LectureAnticipee::poids(const Morceau& m) { return somme_bornee(m.t, m.z); }

LectureAnticipee::LectureAnticipee(const std::vector<Fichier>& fichiers, const SourceMorceaux& source,
                                   int lecteurs, std::uint64_t plafond)
    : source_(source), plafond_(plafond) {
  for (const Fichier& f : fichiers)
    for (const Morceau& m : f.morceaux) ordre_.push_back(&m);
  try {
    for (int i = 0; i < lecteurs; ++i) lecteurs_.emplace_back([this] { lire(); });
  } catch (const std::system_error&) {
    // Fewer threads, or none: suivant() then hands out nothing.
  }
}

LectureAnticipee::~LectureAnticipee() {
  {
    std::lock_guard garde(verrou_);
    arret_ = true;
  }
  pour_lecteurs_.notify_all();
  lecteurs_.clear();
}

void LectureAnticipee::lire() {
  std::unique_lock garde(verrou_);
  for (;;) {
    // In order, and within the bound: the piece the writer waits for is
    // always the next to be taken, or already taken.
    pour_lecteurs_.wait(garde, [this] {
      return arret_ || pris_ == ordre_.size() || tenus_ == 0 ||
             somme_bornee(tenus_, poids(*ordre_[pris_])) <= plafond_;
    });
    if (arret_ || pris_ == ordre_.size()) return;
    const std::size_t i = pris_++;
    tenus_ += poids(*ordre_[i]);
    fenetre_.emplace_back();
    garde.unlock();
    std::optional<std::string> octets;
    try {
      octets = source_.anticiper(*ordre_[i]);
    } catch (const std::exception&) {
      // Out of memory, most likely: the writer tries on its own.
    }
    garde.lock();
    Case& c = fenetre_[i - rendus_];
    c.octets = std::move(octets);
    c.prete = true;
    if (i == rendus_) pour_ecrivain_.notify_one();
  }
}

std::optional<std::string> LectureAnticipee::suivant() {
  std::unique_lock garde(verrou_);
  if (lecteurs_.empty() || rendus_ == ordre_.size()) return std::nullopt;
  pour_ecrivain_.wait(garde, [this] { return !fenetre_.empty() && fenetre_.front().prete; });
  std::optional<std::string> octets = std::move(fenetre_.front().octets);
  fenetre_.pop_front();
  tenus_ -= poids(*ordre_[rendus_]);
  ++rendus_;
  garde.unlock();
  pour_lecteurs_.notify_all();
  return octets;
}

}  // namespace lanceur
