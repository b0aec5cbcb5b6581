// The page side of the bridge: the script put on every page at document
// start, and the script text that delivers one host event to it.
#pragma once

#include <string>
#include <string_view>

namespace lanceur {

// The name of the script message handler the bridge posts invocations to.
inline constexpr const char* CANAL_COMMANDES = "lanceur";

// Defines the bridge object on the global object: invoke(name, args) posts
// { commande, arguments: JSON text } and answers "R" + JSON (resolve with the
// parsed value) or "E" + text (reject with the text); listen(name, handler)
// subscribes to host events.
std::string script_pont();

// Calls the bridge's event entry with the name and payload as string
// literals: the payload is parsed by the page, never run as code.
std::string script_evenement(std::string_view evenement, std::string_view charge_json);

}  // namespace lanceur
