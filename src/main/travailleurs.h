// The blocking workers of the command tasks: every piece of work gets a
// thread of its own, so a body that blocks for minutes (a folder dialog, a
// runtime installer, a download) never delays another command. There is no
// cap: the number of threads follows the number of commands in flight.
#pragma once

#include <functional>

namespace lanceur {

// Starts `travail` on a new detached thread; false when the system has no
// thread to give (nothing runs then).
bool lancer_travail(std::move_only_function<void()> travail);

}  // namespace lanceur
