/*
 * Runs each job on its own detached thread, turning a failed thread start into false.
 */
#include "main/travailleurs.h"

#include <system_error>
#include <thread>

namespace lanceur {

bool lancer_travail(std::move_only_function<void()> travail) {
  try {
    std::thread(std::move(travail)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace lanceur
