// Bounded runs of code that a named pipe could block: the test fails instead
// of hanging when the code under test opens or reads a pipe.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace lanceur::test {

// Runs `action` on another thread and waits up to `limite` for it. When it
// is still running then, each of `tubes` is opened for writing and closed at
// once, which ends a reader blocked on it, and the answer is false once the
// action has ended.
bool fini_sans_blocage(const std::function<void()>& action, const std::vector<std::filesystem::path>& tubes,
                       std::chrono::seconds limite = std::chrono::seconds(20));

}  // namespace lanceur::test
