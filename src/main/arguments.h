// Reading the one named argument of a command from its arguments JSON text,
// with the errors the page gets when it is missing or of the wrong type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "main/services/resultat.h"

namespace lanceur {

// "invalid args `{cle}` for command `{commande}`: {raison}".
std::string erreur_argument(std::string_view commande, std::string_view cle, std::string_view raison);

// A required boolean or text. Missing key, or arguments that are not an
// object: "command {} missing required key {}"; any other type, null
// included: "invalid type: {found}, expected {expected}".
Resultat<bool> lire_booleen(std::string_view arguments, std::string_view commande, std::string_view cle);
Resultat<std::string> lire_texte(std::string_view arguments, std::string_view commande, std::string_view cle);

// A text or null: a missing key, null and arguments that are not an object
// all give nothing; a type other than text or null is the type error.
Resultat<std::optional<std::string>> lire_texte_ou_nul(std::string_view arguments, std::string_view commande,
                                                       std::string_view cle);

}  // namespace lanceur
