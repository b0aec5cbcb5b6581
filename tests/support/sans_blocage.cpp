#include "support/sans_blocage.h"

#include <fcntl.h>
#include <unistd.h>

#include <future>

namespace lanceur::test {

bool fini_sans_blocage(const std::function<void()>& action, const std::vector<std::filesystem::path>& tubes,
                       std::chrono::seconds limite) {
  auto fin = std::async(std::launch::async, action);
  if (fin.wait_for(limite) == std::future_status::ready) {
    fin.get();
    return true;
  }
  // Opening both ways never blocks, and counts as the writer the reader
  // waits for; closing it gives that reader the end of the file.
  while (fin.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    for (const auto& tube : tubes) ::close(::open(tube.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  fin.get();
  return false;
}

}  // namespace lanceur::test
