// The result of an operation that can fail: its value, or the finished
// sentence (in the current language) that tells the player what went wrong.
#pragma once

#include <expected>
#include <string>

namespace lanceur {

template <typename T>
using Resultat = std::expected<T, std::string>;

inline std::unexpected<std::string> echec(std::string texte) { return std::unexpected(std::move(texte)); }

}  // namespace lanceur
