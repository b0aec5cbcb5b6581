/*
 * Spreads the indices below n over the calling thread and helper threads, which all run the same
 * loop and draw from one atomic counter.
 */
#include "main/services/en_parallele.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace lanceur {

void en_parallele(std::size_t n, int fils, const std::function<void(std::size_t)>& travail) {
  std::atomic<std::size_t> suivant{0};
  std::mutex verrou;
  std::exception_ptr erreur;
  const auto boucle = [&] {
    try {
      for (std::size_t i; (i = suivant.fetch_add(1)) < n;) travail(i);
    } catch (...) {
      // Moves the counter to the end, so the other loops stop at their next draw.
      suivant = n;
      std::lock_guard garde(verrou);
      if (!erreur) erreur = std::current_exception();
    }
  };
  {
    // The inner block joins these threads at its end, so erreur is read only once every loop has
    // stopped.
    std::vector<std::jthread> autres;
    const std::size_t voulus = std::min<std::size_t>(n, fils > 1 ? static_cast<std::size_t>(fils) : 1);
    try {
      for (std::size_t k = 1; k < voulus; ++k) autres.emplace_back(boucle);
    } catch (const std::system_error&) {
      // Fewer threads: the ones started and this one share the list.
    }
    boucle();
  }
  if (erreur) std::rethrow_exception(erreur);
}

}  // namespace lanceur
