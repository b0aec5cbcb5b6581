// A bound on the descriptors the test process may hold open at once
// (RLIMIT_NOFILE), as a desktop session's default soft limit is: an opening
// beyond it fails with EMFILE. The process's own bound comes back when the
// object goes.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace lanceur::test {

class LimiteDescripteurs {
 public:
  explicit LimiteDescripteurs(std::uint64_t nombre) {
    ::getrlimit(RLIMIT_NOFILE, &avant_);
    rlimit limite = avant_;
    limite.rlim_cur = static_cast<rlim_t>(nombre);
    ::setrlimit(RLIMIT_NOFILE, &limite);
  }
  ~LimiteDescripteurs() { ::setrlimit(RLIMIT_NOFILE, &avant_); }
  LimiteDescripteurs(const LimiteDescripteurs&) = delete;
  LimiteDescripteurs& operator=(const LimiteDescripteurs&) = delete;

 private:
  rlimit avant_{};
};

}  // namespace lanceur::test
