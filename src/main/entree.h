// The program's choice between the test command line and the window: the
// first argument that is exactly "--essai" (the program path included)
// switches to the test command line with the arguments after it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lanceur {

inline constexpr std::string_view INTERRUPTEUR_ESSAI = "--essai";

// The arguments after the first "--essai" (empty when it is the last one), or
// none without the switch. Case variants, "-essai" or "--essai=x" are not it.
std::optional<std::vector<std::string>> arguments_essai(const std::vector<std::string>& arguments);

}  // namespace lanceur
