// Reading a server body as any JSON value (news, multiplayer status), without
// a record's rules: no byte-order mark, valid UTF-8, and a nesting depth
// bounded so that writing the value back can never exhaust the stack.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace lanceur {

inline constexpr int PROFONDEUR_JSON_MAX = 512;

std::optional<nlohmann::json> lire_json_libre(std::string_view corps);

}  // namespace lanceur
