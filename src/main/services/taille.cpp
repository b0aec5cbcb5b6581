#include "main/services/taille.h"

#include <charconv>
#include <system_error>

#include "main/services/langue.h"

namespace lanceur {

std::string formater_nombre(bool anglais_, double valeur, unsigned decimales) {
  // Rounds the exact binary value, ties to even, as printf does in the C
  // locale, but never follows the process locale: the window's toolkit sets
  // LC_NUMERIC from the environment, and a German one would write "2,1".
  // Room for the 309 integer digits of the largest double, a sign and a point.
  std::string texte(320 + decimales, '\0');
  const auto [fin, erreur] = std::to_chars(texte.data(), texte.data() + texte.size(), valeur,
                                           std::chars_format::fixed, static_cast<int>(decimales));
  if (erreur != std::errc()) return {};
  texte.resize(static_cast<std::size_t>(fin - texte.data()));
  if (!anglais_) {
    for (char& c : texte)
      if (c == '.') c = ',';
  }
  return texte;
}

std::string formater_taille(std::uint64_t octets) {
  // One reading of the flag chooses both the unit and the decimal mark.
  const bool en = anglais();
  struct Rang {
    std::uint64_t seuil;
    double puissance;
    unsigned decimales;
    const char* anglais_;
    const char* francais;
  };
  static constexpr Rang rangs[] = {
      {1'000'000'000'000, 1e12, 1, "TB", "To"},
      {1'000'000'000, 1e9, 1, "GB", "Go"},
      {100'000'000, 1e6, 0, "MB", "Mo"},
      {1'000'000, 1e6, 1, "MB", "Mo"},
      {1'000, 1e3, 0, "kB", "ko"},
  };
  // The row is chosen on the count itself, before any rounding.
  for (const Rang& rang : rangs) {
    if (octets >= rang.seuil) {
      const double nombre = static_cast<double>(octets) / rang.puissance;
      return formater_nombre(en, nombre, rang.decimales) + " " + (en ? rang.anglais_ : rang.francais);
    }
  }
  return std::to_string(octets) + (en ? " bytes" : " octets");
}

}  // namespace lanceur
