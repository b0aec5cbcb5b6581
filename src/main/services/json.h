// Writing JSON text by hand for the records whose written form is fixed byte
// for byte (key order, compactness, escapes).
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace lanceur {

// Appends `valeur` as a JSON string: \" and \\ escaped, control characters 8,
// 9, 10, 12, 13 as \b \t \n \f \r, the other ones below 32 as \u00XX (lower
// case hexadecimal); every other byte, non-ASCII included, unchanged.
void ecrire_chaine_json(std::string& sortie, std::string_view valeur);

// One JSON object, written compactly with its members in the order they are
// added; keys are written as JSON strings too.
class ObjetJson {
 public:
  ObjetJson& texte(std::string_view cle, std::string_view valeur);
  ObjetJson& texte_ou_nul(std::string_view cle, const std::optional<std::string>& valeur);
  ObjetJson& booleen(std::string_view cle, bool valeur);
  template <std::integral N>
  requires(!std::same_as<N, bool>) ObjetJson& nombre(std::string_view cle, N valeur) {
    return json(cle, std::to_string(valeur));
  }
  template <std::integral N>
  requires(!std::same_as<N, bool>) ObjetJson& nombre_ou_nul(std::string_view cle,
                                                            const std::optional<N>& valeur) {
    return json(cle, valeur ? std::to_string(*valeur) : "null");
  }
  // A value already written as JSON (an array, a nested object).
  ObjetJson& json(std::string_view cle, std::string_view valeur);
  // The finished text; the object is left empty.
  std::string fermer();

 private:
  void membre(std::string_view cle);
  std::string texte_ = "{";
};

}  // namespace lanceur
