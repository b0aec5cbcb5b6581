// The process's environment variables, read as text.
#pragma once

#include <optional>
#include <string>

namespace lanceur {

// The value of the variable `nom` as UTF-8; nothing when it is unset or its
// value is not valid text (invalid UTF-8 here, ill-formed UTF-16 on Windows).
std::optional<std::string> variable_environnement(const char* nom);

}  // namespace lanceur
