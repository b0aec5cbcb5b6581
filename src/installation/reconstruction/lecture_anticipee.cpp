#include "installation/reconstruction/lecture_anticipee.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "main/services/somme_bornee.h"

namespace lanceur {

namespace {

// Decoded and compressed bytes of the pieces taken and not yet handed over;
// a single larger piece still passes when nothing else is held.
constexpr std::uint64_t OCTETS_ANTICIPES = 12ull << 20;

// Saturating: an absurd manifest size holds the bound, it never wraps past it.
std::uint64_t poids(const Morceau& m) { return somme_bornee(m.t, m.z); }

}  // namespace

class LectureAnticipee::Etat {
 public:
  Etat(const std::vector<Fichier>& fichiers, const SourceMorceaux& source, int lecteurs);
  ~Etat();
  std::optional<std::string> suivant();

 private:
  struct Case {
    bool prete = false;
    std::optional<std::string> octets;
  };

  void lire();

  const SourceMorceaux& source_;
  std::vector<const Morceau*> ordre_;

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

LectureAnticipee::Etat::Etat(const std::vector<Fichier>& fichiers, const SourceMorceaux& source, int lecteurs)
    : source_(source) {
  for (const Fichier& f : fichiers)
    for (const Morceau& m : f.morceaux) ordre_.push_back(&m);
  try {
    for (int i = 0; i < lecteurs; ++i) lecteurs_.emplace_back([this] { lire(); });
  } catch (const std::system_error&) {
    // Fewer threads, or none: suivant() then hands out nothing.
  }
}

LectureAnticipee::Etat::~Etat() {
  {
    std::lock_guard garde(verrou_);
    arret_ = true;
  }
  pour_lecteurs_.notify_all();
  lecteurs_.clear();
}

void LectureAnticipee::Etat::lire() {
  std::unique_lock garde(verrou_);
  for (;;) {
    // In order, and within the bound: the piece the writer waits for is
    // always the next to be taken, or already taken.
    pour_lecteurs_.wait(garde, [this] {
      return arret_ || pris_ == ordre_.size() || tenus_ == 0 ||
             somme_bornee(tenus_, poids(*ordre_[pris_])) <= OCTETS_ANTICIPES;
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

std::optional<std::string> LectureAnticipee::Etat::suivant() {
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

LectureAnticipee::LectureAnticipee(const std::vector<Fichier>& fichiers, const SourceMorceaux& source,
                                   int lecteurs)
    : etat_(std::make_unique<Etat>(fichiers, source, lecteurs)) {}

LectureAnticipee::~LectureAnticipee() = default;

std::optional<std::string> LectureAnticipee::suivant() { return etat_->suivant(); }

}  // namespace lanceur
