// One environment variable set (or removed) for the life of the object, then
// put back as it was. Tests only: the variable is process-wide.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include "main/services/chemin_texte.h"
#endif

namespace lanceur::test {

class VariableEnvironnement {
 public:
  VariableEnvironnement(std::string nom, const std::optional<std::string>& valeur) : nom_(std::move(nom)) {
    if (const char* ancienne = std::getenv(nom_.c_str())) ancienne_ = ancienne;
    regler(valeur);
  }
  ~VariableEnvironnement() { regler(ancienne_); }
  VariableEnvironnement(const VariableEnvironnement&) = delete;
  VariableEnvironnement& operator=(const VariableEnvironnement&) = delete;

 private:
  void regler(const std::optional<std::string>& valeur) {
#ifdef _WIN32
    // The program reads the system's own copy, in UTF-16; the C library's
    // copy (which can't hold an empty value) is set first, so the system's
    // ends as asked.
    ::_putenv_s(nom_.c_str(), valeur ? valeur->c_str() : "");
    const std::wstring nom = utf16_depuis_utf8(nom_);
    ::SetEnvironmentVariableW(nom.c_str(), valeur ? utf16_depuis_utf8(*valeur).c_str() : nullptr);
#else
    if (valeur) {
      ::setenv(nom_.c_str(), valeur->c_str(), 1);
    } else {
      ::unsetenv(nom_.c_str());
    }
#endif
  }

  std::string nom_;
  std::optional<std::string> ancienne_;
};

}  // namespace lanceur::test
