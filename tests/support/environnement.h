// One environment variable set (or removed) for the life of the object, then
// put back as it was. Tests only: the variable is process-wide.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace lanceur::test {

class VariableEnvironnement {
 public:
  VariableEnvironnement(std::string nom, const std::optional<std::string>& valeur) : nom_(std::move(nom)) {
    if (const char* ancienne = std::getenv(nom_.c_str())) ancienne_ = ancienne;
    if (valeur) {
      ::setenv(nom_.c_str(), valeur->c_str(), 1);
    } else {
      ::unsetenv(nom_.c_str());
    }
  }
  ~VariableEnvironnement() {
    if (ancienne_) {
      ::setenv(nom_.c_str(), ancienne_->c_str(), 1);
    } else {
      ::unsetenv(nom_.c_str());
    }
  }
  VariableEnvironnement(const VariableEnvironnement&) = delete;
  VariableEnvironnement& operator=(const VariableEnvironnement&) = delete;

 private:
  std::string nom_;
  std::optional<std::string> ancienne_;
};

}  // namespace lanceur::test
