// The launcher's own application configuration: one window "main" showing
// the stored page, the security policy, the identifier that also names the
// per-user data folder, and the icon drawn from the page's logo.
#pragma once

#include <string_view>

#include "fenetre/configuration.h"

namespace lanceur {

inline constexpr std::string_view IDENTIFIANT_APPLICATION = "com.cloudmere.lanceur";
inline constexpr std::string_view DIRECTIVES_SECURITE =
    "default-src 'self'; img-src 'self' data:; style-src 'self'; font-src 'self'; script-src 'self'";

ConfigurationApplication configuration_lanceur();

}  // namespace lanceur
