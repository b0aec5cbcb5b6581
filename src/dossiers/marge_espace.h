// The space kept free on top of every space need, by the install and the move.
#pragma once

#include <cstdint>

namespace lanceur {

inline constexpr std::uint64_t MARGE_ESPACE = 100'000'000;

}  // namespace lanceur
