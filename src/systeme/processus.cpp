// What a process handle does alike on every system: moving it hands over
// its handles, and destroying it lets the backend's liberer() clean up.
#include "systeme/processus.h"

#include <utility>

namespace lanceur {

Processus::Processus(Processus&& autre) noexcept
    : pid_(std::exchange(autre.pid_, -1)),
      poignee_(std::exchange(autre.poignee_, -1)),
      fil_(std::exchange(autre.fil_, -1)),
      code_(autre.code_) {}

Processus& Processus::operator=(Processus&& autre) noexcept {
  if (this != &autre) {
    liberer();
    pid_ = std::exchange(autre.pid_, -1);
    poignee_ = std::exchange(autre.poignee_, -1);
    fil_ = std::exchange(autre.fil_, -1);
    code_ = autre.code_;
  }
  return *this;
}

Processus::~Processus() { liberer(); }

}  // namespace lanceur
