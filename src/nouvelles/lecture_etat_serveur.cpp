#include "installation/adresse_serveur.h"
#include "installation/client_http.h"
#include "installation/protocole.h"
#include "nouvelles/etat_serveur.h"

namespace lanceur {

EtatServeur lire_etat_serveur() {
  const auto client = creer_client_rapide();
  if (!client) return {};
  auto reponse = client->envoyer(ADRESSE_SERVEUR.lire() + "serveur.json", PLAFOND_ETAT_SERVEUR);
  if (!reponse || !statut_reussi(reponse->statut())) return {};
  const auto date = reponse->entete("Date");
  const auto corps = reponse->lire_corps();
  if (!corps) return {};
  return interpreter_etat_serveur(date, *corps);
}

}  // namespace lanceur
