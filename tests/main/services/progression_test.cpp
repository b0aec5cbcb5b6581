/*
 * These tests pin the progress reporter: its throttling, its locking and its JSON form. Reports
 * enter through signaler_progression, which either calls the callback held by SuiviProgression or
 * drops the report. The first test records what gets through and compares the list, the second
 * hammers one tracker from six threads, and the third checks the text built from a Progression.
 */
#include "main/services/progression.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lanceur {
namespace {

using std::chrono::steady_clock;

// Waits until `duree` has passed since `depart`: the throttle's own clock.
void attendre_depuis(steady_clock::time_point depart, steady_clock::duration duree) {
  std::this_thread::sleep_until(depart + duree);
}

struct Recueil {
  std::vector<Progression> vus;
  // The callback captures this, so a Recueil has to stay where it was built: a copy would still
  // append to the first object's list.
  SuiviProgression suivi{[this](Progression p) { vus.push_back(std::move(p)); }};
};

TEST(SuiviProgression, LimiteLesRapportsNonForces) {
  Recueil r;
  signaler_progression(r.suivi, "telechargement", 1, 10, false);  // the first one always passes
  // Taken after the first report has returned, so it is no earlier than the throttle's own time
  // stamp. Waiting a full interval from here is therefore long enough for the next report.
  auto passe = steady_clock::now();
  signaler_progression(r.suivi, "telechargement", 2, 10, false);  // within 100 ms: dropped
  ASSERT_EQ(r.vus.size(), 1u);
  attendre_depuis(passe, INTERVALLE_PROGRESSION);
  signaler_progression(r.suivi, "telechargement", 3, 10, false);
  ASSERT_EQ(r.vus.size(), 2u);

  // A forced report restarts the interval too, which is why step 5 is dropped right after step 4
  // although step 3 is older.
  signaler_progression(r.suivi, "telechargement", 4, 10, true);   // forced: passes at once
  signaler_progression(r.suivi, "telechargement", 5, 10, false);  // restarted interval: dropped
  signaler_progression(r.suivi, "finition", 10, 10, true);
  const std::vector<Progression> attendus{
      {"telechargement", 1, 10}, {"telechargement", 3, 10}, {"telechargement", 4, 10}, {"finition", 10, 10}};
  EXPECT_EQ(r.vus, attendus);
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
