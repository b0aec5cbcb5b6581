// The progress callback of the window: each report goes to the page as the
// event "progression" with the report's JSON form. Failures to send are
// ignored; the report is then simply not seen.
#pragma once

#include <string_view>

#include "main/hote/hote.h"
#include "main/services/progression.h"

namespace lanceur {

inline constexpr std::string_view EVENEMENT_PROGRESSION = "progression";

// `application` must outlive the sink the callback is given to (the body that
// makes the sink holds a handle for its whole run).
SuiviProgression::Rappel emettre_progression(Hote& application);

}  // namespace lanceur
