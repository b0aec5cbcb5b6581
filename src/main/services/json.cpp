/*
 * Appends one quoted, escaped JSON string to text the caller is building, byte by byte in a single
 * pass.
 */
#include "main/services/json.h"

namespace lanceur {

void ecrire_chaine_json(std::string& sortie, std::string_view valeur) {
  static constexpr char chiffres[] = "0123456789abcdef";
  sortie += '"';
  for (const char c : valeur) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the `< 0x20` test
    // below as a control character.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': sortie += "\\\""; break;
      case '\\': sortie += "\\\\"; break;
      case '\b': sortie += "\\b"; break;
      case '\t': sortie += "\\t"; break;
      case '\n': sortie += "\\n"; break;
      case '\f': sortie += "\\f"; break;
      case '\r': sortie += "\\r"; break;
      default:
        if (u < 0x20) {
          sortie += "\\u00";
          sortie += chiffres[u >> 4];
          sortie += chiffres[u & 0x0f];
        } else {
          sortie += c;
        }
    }
  }
  sortie += '"';
}

}  // namespace lanceur
