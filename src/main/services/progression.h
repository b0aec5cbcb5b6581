// Progress reports of long operations. The sink passes at most one unforced
// report every 100 ms to its callback; forced reports always pass. The lock
// makes the throttle decision and the callback one step, so the callback is
// never entered by two threads at once and sees reports in throttle order.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace lanceur {

struct Progression {
  std::string etape;
  std::uint64_t fait = 0;
  std::uint64_t total = 0;

  bool operator==(const Progression&) const = default;
};

// The JSON form: {"etape":...,"fait":...,"total":...}, compact, in that order.
std::string serialiser_progression(const Progression& p);

inline constexpr std::chrono::milliseconds INTERVALLE_PROGRESSION{100};

class SuiviProgression {
 public:
  using Rappel = std::function<void(Progression)>;
  // Tells the time the throttle counts with: the steady clock, or a test's.
  using Horloge = std::function<std::chrono::steady_clock::time_point()>;

  explicit SuiviProgression(Rappel rappel);
  SuiviProgression(Rappel rappel, Horloge horloge);
  SuiviProgression(const SuiviProgression&) = delete;
  SuiviProgression& operator=(const SuiviProgression&) = delete;

 private:
  friend void signaler_progression(SuiviProgression&, std::string_view, std::uint64_t, std::uint64_t, bool);

  Rappel rappel_;
  Horloge horloge_;
  std::mutex verrou_;
  std::chrono::steady_clock::time_point dernier_envoi_;
};

void signaler_progression(SuiviProgression& suivi, std::string_view etape, std::uint64_t fait,
                          std::uint64_t total, bool force);

}  // namespace lanceur
