// The maker's news: "nouvelles.json" passed to the page without looking
// inside, written again compactly with every object's members in ascending
// byte order of their names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "main/services/resultat.h"

namespace lanceur {

// News are a short list of texts for the page; a longer body is unreadable.
inline constexpr std::uint64_t PLAFOND_NOUVELLES = 16 << 20;

// The compact JSON text of the news value, or the server message pair that
// names the failure.
Resultat<std::string> lire_nouvelles();

// `corps` as one JSON value written again compactly with sorted members;
// nothing when it is not JSON.
std::optional<std::string> reecrire_json(std::string_view corps);

}  // namespace lanceur
