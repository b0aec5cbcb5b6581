#include "nouvelles/etat_serveur.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "main/services/json.h"
#include "nouvelles/date_http.h"
#include "nouvelles/json_libre.h"

namespace lanceur {

namespace {

using nlohmann::json;

bool texte_visible(std::string_view texte) {
  for (const char c : texte) {
    const auto u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 32 || u > 126)) return false;
  }
  return true;
}

// Any JSON number as a signed 64-bit count of seconds: fractions rounded
// down, out-of-range values saturated.
std::int64_t secondes_de(const json& nombre) {
  const double valeur = std::floor(nombre.get<double>());
  // Converting a double outside the 64-bit range is undefined, so both ends are tested first. The
  // bound is 2^63, which a double holds exactly, unlike INT64_MAX.
  if (!(valeur < 9223372036854775808.0)) return INT64_MAX;
  if (valeur <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(valeur);
}

std::uint64_t compte_de(const json& objet, const char* cle) {
  const auto it = objet.find(cle);
  // The parser marks only integers written without a minus sign as unsigned, so -1, 3.0 or "5"
  // counts as 0.
  if (it == objet.end() || !it->is_number_unsigned()) return 0;
  return it->get<std::uint64_t>();
}

}  // namespace

EtatServeur interpreter_etat_serveur(const std::optional<std::string>& entete_date, std::string_view corps) {
  std::optional<std::int64_t> date;
  if (entete_date && texte_visible(*entete_date)) date = lire_date_http(*entete_date);

  const auto lu = lire_json_libre(corps);
  if (!lu || !lu->is_object()) return {};
  const json& valeur = *lu;

  EtatServeur etat;
  const auto maj = valeur.find("maj");
  if (maj != valeur.end() && maj->is_number() && date) {
    // Subtracted as unsigned because a saturated "maj" could overflow a signed difference. With a
    // date of 1000, a "maj" of 971 gives 29 and is online, while 970 gives 30 and is offline.
    etat.ecart = static_cast<std::int64_t>(static_cast<std::uint64_t>(*date) -
                                           static_cast<std::uint64_t>(secondes_de(*maj)));
    etat.en_ligne = *etat.ecart >= ECART_EN_LIGNE_MIN && *etat.ecart <= ECART_EN_LIGNE_MAX;
  }
  etat.joueurs = compte_de(valeur, "joueurs");
  etat.joueurs_max = compte_de(valeur, "joueurs_max");
  const auto version = valeur.find("version");
  if (version != valeur.end() && version->is_string()) etat.version = version->get<std::string>();
  return etat;
}

std::string ecrire_etat_serveur(const EtatServeur& etat) {
  return ObjetJson()
      .booleen("en_ligne", etat.en_ligne)
      .nombre("joueurs", etat.joueurs)
      .nombre("joueurs_max", etat.joueurs_max)
      .texte_ou_nul("version", etat.version)
      .nombre_ou_nul("ecart", etat.ecart)
      .fermer();
}

}  // namespace lanceur
