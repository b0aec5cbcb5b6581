/*
 * Builds JSON text by appending to a string. Each member starts in membre, which writes the
 * separator and key, and its value follows at once; fermer adds the last brace and hands the text
 * over.
 */
#include "main/services/json.h"

namespace lanceur {

void ecrire_chaine_json(std::string& sortie, std::string_view valeur) {
  static constexpr char chiffres[] = "0123456789abcdef";
  sortie += '"';
  for (const char c : valeur) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test below
    // 0x20.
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

void ObjetJson::membre(std::string_view cle) {
  // The text starts as a lone '{', so a longer one already holds a member and needs a comma.
  if (texte_.size() > 1) texte_ += ',';
  ecrire_chaine_json(texte_, cle);
  texte_ += ':';
}

ObjetJson& ObjetJson::texte(std::string_view cle, std::string_view valeur) {
  membre(cle);
  ecrire_chaine_json(texte_, valeur);
  return *this;
}

ObjetJson& ObjetJson::texte_ou_nul(std::string_view cle, const std::optional<std::string>& valeur) {
  if (!valeur) return json(cle, "null");
  return texte(cle, *valeur);
}

ObjetJson& ObjetJson::booleen(std::string_view cle, bool valeur) {
  return json(cle, valeur ? "true" : "false");
}

ObjetJson& ObjetJson::json(std::string_view cle, std::string_view valeur) {
  membre(cle);
  // Appended as it is: the caller must pass complete, valid JSON.
  texte_ += valeur;
  return *this;
}

std::string ObjetJson::fermer() {
  std::string fini;
  fini.swap(texte_);
  fini += '}';
  // The swap left texte_ empty; the brace makes the object ready for another record.
  texte_.assign(1, '{');
  return fini;
}

}  // namespace lanceur
