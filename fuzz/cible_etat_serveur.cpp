// The multiplayer status: the first line is the Date header (absent when the
// input starts with LF), the rest the body.
#include <nlohmann/json.hpp>

#include "commun.h"
#include "nouvelles/date_http.h"
#include "nouvelles/etat_serveur.h"

using namespace lanceur;
using lanceur::fuzz::verifier;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const auto [entete, corps] = fuzz::couper(fuzz::texte(donnees, taille));
  (void)lire_date_http(entete);
  (void)lire_date_http(corps);
  std::optional<std::string> date;
  if (!entete.empty()) date = std::string(entete);
  const EtatServeur etat = interpreter_etat_serveur(date, corps);
  if (etat.en_ligne)
    verifier(etat.ecart && *etat.ecart >= ECART_EN_LIGNE_MIN && *etat.ecart <= ECART_EN_LIGNE_MAX,
             "online only within the window");
  const std::string ecrit = ecrire_etat_serveur(etat);
  verifier(nlohmann::json::accept(ecrit), "the status record written for the page is JSON");
  return 0;
}
