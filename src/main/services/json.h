// Writing JSON text by hand for the records whose written form is fixed byte
// for byte (key order, compactness, escapes).
#pragma once

#include <string>
#include <string_view>

namespace lanceur {

// Appends `valeur` as a JSON string: \" and \\ escaped, control characters 8,
// 9, 10, 12, 13 as \b \t \n \f \r, the other ones below 32 as \u00XX (lower
// case hexadecimal); every other byte, non-ASCII included, unchanged.
void ecrire_chaine_json(std::string& sortie, std::string_view valeur);

}  // namespace lanceur
