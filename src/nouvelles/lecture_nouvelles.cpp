#include "installation/adresse_serveur.h"
#include "installation/client_http.h"
#include "installation/protocole.h"
#include "nouvelles/nouvelles.h"

namespace lanceur {

Resultat<std::string> lire_nouvelles() {
  const auto client = creer_client_transfert();
  if (!client) return echec(client.error());
  const auto corps = recevoir_corps(*client, ADRESSE_SERVEUR.lire() + "nouvelles.json", PLAFOND_NOUVELLES);
  if (!corps) return echec(corps.error());
  auto texte = reecrire_json(*corps);
  if (!texte) return echec(choisir(MSG_REPONSE_ILLISIBLE, PHRASE_CORPS));
  return std::move(*texte);
}

}  // namespace lanceur
