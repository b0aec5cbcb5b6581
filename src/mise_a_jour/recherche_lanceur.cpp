#include "installation/adresse_serveur.h"
#include "installation/client_http.h"
#include "installation/protocole.h"
#include "mise_a_jour/version_lanceur.h"

namespace lanceur {

std::optional<MiseAJourLanceur> chercher_mise_a_jour_lanceur(std::string_view actuelle) {
  const auto client = creer_client_rapide();
  if (!client) return std::nullopt;
  auto reponse = client->envoyer(ADRESSE_SERVEUR.lire() + "lanceur/version.json", PLAFOND_VERSION_LANCEUR);
  if (!reponse || !statut_reussi(reponse->statut())) return std::nullopt;
  const auto corps = reponse->lire_corps();
  if (!corps) return std::nullopt;
  const auto publie = version_lanceur_depuis_json(*corps);
  if (!publie) return std::nullopt;
  return valider_version_lanceur(*publie, actuelle);
}

}  // namespace lanceur
