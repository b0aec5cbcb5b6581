// The running launcher's own version, shown in the game state, sent in the
// user agent and compared with the published launcher.
#pragma once

#include <string_view>

namespace lanceur {

inline constexpr std::string_view VERSION_LANCEUR = "0.4.0";

}  // namespace lanceur
