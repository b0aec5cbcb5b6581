#include "nouvelles/nouvelles.h"

#include "nouvelles/json_libre.h"

namespace lanceur {

std::optional<std::string> reecrire_json(std::string_view corps) {
  const auto valeur = lire_json_libre(corps);
  if (!valeur) return std::nullopt;
  // std::map-backed objects already hold their members in byte order.
  return valeur->dump();
}

}  // namespace lanceur
