/*
 * Reads one named argument out of a command's JSON text and words the refusal when it doesn't fit.
 * The three readers follow the same path: membre parses the text and picks out the key, then the
 * reader tests the type and returns the value or an error built by erreur_argument. Nothing is
 * kept between calls, so the text is parsed again for each argument.
 */
#include "main/arguments.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace lanceur {
namespace {

using Json = nlohmann::json;

// The value found, as the type error names it.
std::string decrire_valeur(const Json& valeur) {
  switch (valeur.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", valeur.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", valeur.dump());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", valeur.dump());
    case Json::value_t::string:
      // dump adds the quotes and escapes; its replace handler keeps it from throwing on invalid
      // UTF-8.
      return fmt::format("string {}", valeur.dump(-1, ' ', false, Json::error_handler_t::replace));
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "unknown value";
  }
}

std::string raison_type(const Json& valeur, std::string_view attendu) {
  return fmt::format("invalid type: {}, expected {}", decrire_valeur(valeur), attendu);
}

std::string raison_manquante(std::string_view commande, std::string_view cle) {
  return fmt::format("command {} missing required key {}", commande, cle);
}

// The member `cle` of the arguments object; nothing when the text is not an
// object or the key is missing.
std::optional<Json> membre(std::string_view arguments, std::string_view cle) {
  // With exceptions turned off, malformed text gives a discarded value, which is not an object.
  // The caller therefore sees it as a missing key.
  Json valeur = Json::parse(arguments, nullptr, false);
  if (!valeur.is_object()) return std::nullopt;
  const auto trouve = valeur.find(cle);
  if (trouve == valeur.end()) return std::nullopt;
  return std::move(*trouve);
}

}  // namespace

std::string erreur_argument(std::string_view commande, std::string_view cle, std::string_view raison) {
  return fmt::format("invalid args `{}` for command `{}`: {}", cle, commande, raison);
}

Resultat<bool> lire_booleen(std::string_view arguments, std::string_view commande, std::string_view cle) {
  const auto valeur = membre(arguments, cle);
  if (!valeur) return echec(erreur_argument(commande, cle, raison_manquante(commande, cle)));
  // Nothing is converted, so 1 and "true" are both refused. The text "oui" gives: invalid type:
  // string "oui", expected a boolean.
  if (!valeur->is_boolean()) return echec(erreur_argument(commande, cle, raison_type(*valeur, "a boolean")));
  return valeur->get<bool>();
}

Resultat<std::string> lire_texte(std::string_view arguments, std::string_view commande,
                                 std::string_view cle) {
  const auto valeur = membre(arguments, cle);
  if (!valeur) return echec(erreur_argument(commande, cle, raison_manquante(commande, cle)));
  if (!valeur->is_string()) return echec(erreur_argument(commande, cle, raison_type(*valeur, "a string")));
  return valeur->get<std::string>();
}

Resultat<std::optional<std::string>> lire_texte_ou_nul(std::string_view arguments, std::string_view commande,
                                                       std::string_view cle) {
  const auto valeur = membre(arguments, cle);
  // A missing key, a null and malformed text all give an empty optional, while an empty string
  // counts as a value.
  if (!valeur || valeur->is_null()) return std::optional<std::string>();
  if (!valeur->is_string())
    return echec(erreur_argument(commande, cle, raison_type(*valeur, "a string or null")));
  return std::optional<std::string>(valeur->get<std::string>());
}

}  // namespace lanceur
