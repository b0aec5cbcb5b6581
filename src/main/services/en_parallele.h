// A fixed job list shared by a few threads: each index is handed out once,
// in increasing order, to whichever thread is free first.
#pragma once

#include <cstddef>
#include <functional>

namespace lanceur {

// Calls travail(i) for every i in [0, n), on up to `fils` threads counting the
// calling one, and returns once every call has ended. Threads the system
// refuses to start leave their share to the others. The first exception a
// call throws is thrown again here once all threads have ended; no index is
// handed out after it.
void en_parallele(std::size_t n, int fils, const std::function<void(std::size_t)>& travail);

}  // namespace lanceur
