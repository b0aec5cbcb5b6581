// The HTTP `Date` header as a Unix time, read by a deliberately narrow
// grammar: six words, the last "GMT", numeric day, year and h:m:s, an English
// three-letter month. Out-of-range values carry over instead of failing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lanceur {

std::optional<std::int64_t> lire_date_http(std::string_view texte);

}  // namespace lanceur
