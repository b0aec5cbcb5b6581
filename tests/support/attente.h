// Bounded waits for an event that another process makes happen.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace lanceur::test {

// Polls `condition` until it holds or `limite` has passed; its last answer.
inline bool attendre_que(const std::function<bool()>& condition,
                         std::chrono::milliseconds limite = std::chrono::seconds(10)) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= fin) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace lanceur::test
