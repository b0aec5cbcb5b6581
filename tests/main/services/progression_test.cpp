#include "main/services/progression.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>
#include <vector>

namespace lanceur {
namespace {

using std::chrono::steady_clock;
using namespace std::chrono_literals;

// A sink on a clock that only the test moves.
struct Recueil {
  steady_clock::time_point maintenant{1h};
  std::vector<Progression> vus;
  SuiviProgression suivi{[this](Progression p) { vus.push_back(std::move(p)); },
                         [this] { return maintenant; }};
};

TEST(SuiviProgression, UnRapportNonForceParFenetreDe100ms) {
  struct Pas {
    std::chrono::milliseconds avance;  // since the previous report
    const char* etape;
    bool force;
    bool passe;
  };
  const Pas pas[] = {
      {0ms, "telechargement", false, true},  // the first one always passes
      {99ms, "telechargement", false, false},
      {1ms, "telechargement", false, true},  // 100 ms after the last one passed
      {0ms, "telechargement", false, false},
      {50ms, "telechargement", true, true},  // forced: passes at once, restarts the window
      {99ms, "telechargement", false, false},
      {1ms, "assemblage", false, true},  // a new step waits its turn like any report
      {0ms, "assemblage", true, true},
      {0ms, "finition", true, true},
      {10s, "finition", false, true},
  };
  Recueil r;
  std::vector<Progression> attendus;
  for (std::uint64_t i = 0; i < std::size(pas); ++i) {
    r.maintenant += pas[i].avance;
    signaler_progression(r.suivi, pas[i].etape, i, std::size(pas), pas[i].force);
    if (pas[i].passe) attendus.push_back({pas[i].etape, i, std::size(pas)});
    ASSERT_EQ(r.vus, attendus) << "report " << i;
  }
}

TEST(SuiviProgression, RappelJamaisEntreParDeuxFils) {
  std::atomic<int> dedans{0};
  std::atomic<bool> chevauchement{false};
  int appels = 0;  // only touched inside the callback
  SuiviProgression suivi([&](Progression) {
    // fetch_add returns the count before the addition, so anything but 0 means another thread is
    // already inside the callback.
    if (dedans.fetch_add(1) != 0) chevauchement = true;
    for (int i = 0; i < 50; ++i) std::this_thread::yield();  // widen the window a second thread would hit
    ++appels;
    dedans.fetch_sub(1);
  });
  constexpr int FILS = 6, RAPPORTS = 200;
  std::atomic<bool> depart{false};
  std::vector<std::thread> fils;
  for (int f = 0; f < FILS; ++f) {
    fils.emplace_back([&] {
      while (!depart) std::this_thread::yield();
      for (int i = 0; i < RAPPORTS; ++i) {
        signaler_progression(suivi, "telechargement", static_cast<std::uint64_t>(i), RAPPORTS, true);
        signaler_progression(suivi, "telechargement", static_cast<std::uint64_t>(i), RAPPORTS, false);
      }
    });
  }
  // The threads spin until this flag is set, so they start reporting together instead of one after
  // another as they are created.
  depart = true;
  for (auto& f : fils) f.join();
  EXPECT_FALSE(chevauchement);
  // 6 threads times 200 forced reports gives at least 1200 calls, out of 2400 reports sent. The
  // plain int can be read here because the joins come first.
  EXPECT_GE(appels, FILS * RAPPORTS);  // every forced report, plus the unforced ones that passed
}

TEST(SuiviProgression, FormeJson) {
  EXPECT_EQ(serialiser_progression({"verification-copie", 5, 12}),
            R"({"etape":"verification-copie","fait":5,"total":12})");
  EXPECT_EQ(serialiser_progression({"é\"\n", 0, 18446744073709551615u}),
            "{\"etape\":\"é\\\"\\n\",\"fait\":0,\"total\":18446744073709551615}");
}

}  // namespace
}  // namespace lanceur
