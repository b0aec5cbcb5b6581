// A bound on the length of every file the test process writes
// (RLIMIT_FSIZE), for tests that need a write to fail in the middle of a file
// as on a full drive: a write beyond it fails with EFBIG, SIGXFSZ ignored.
// The process's own bound and signal action come back when the object goes.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace lanceur::test {

class LimiteEcriture {
 public:
  explicit LimiteEcriture(std::uint64_t octets) {
    ::getrlimit(RLIMIT_FSIZE, &avant_);
    signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = avant_;
    limite.rlim_cur = static_cast<rlim_t>(octets);
    ::setrlimit(RLIMIT_FSIZE, &limite);
  }
  ~LimiteEcriture() {
    ::setrlimit(RLIMIT_FSIZE, &avant_);
    ::signal(SIGXFSZ, signal_);
  }
  LimiteEcriture(const LimiteEcriture&) = delete;
  LimiteEcriture& operator=(const LimiteEcriture&) = delete;

 private:
  rlimit avant_{};
  sighandler_t signal_;
};

}  // namespace lanceur::test
