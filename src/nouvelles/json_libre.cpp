#include "nouvelles/json_libre.h"

namespace lanceur {

std::optional<nlohmann::json> lire_json_libre(std::string_view corps) {
  // The parser would skip a byte-order mark; the server's bodies must not have one.
  if (corps.starts_with("\xef\xbb\xbf")) return std::nullopt;
  int profondeur_max = 0;
  const nlohmann::json::parser_callback_t mesurer = [&](int profondeur, nlohmann::json::parse_event_t,
                                                        nlohmann::json&) {
    if (profondeur > profondeur_max) profondeur_max = profondeur;
    return profondeur_max <= PROFONDEUR_JSON_MAX;
  };
  nlohmann::json valeur = nlohmann::json::parse(corps, mesurer, false);
  if (valeur.is_discarded() || profondeur_max > PROFONDEUR_JSON_MAX) return std::nullopt;
  return valeur;
}

}  // namespace lanceur
