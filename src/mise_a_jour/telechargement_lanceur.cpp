#include "mise_a_jour/telechargement_lanceur.h"

#include "installation/adresse_serveur.h"
#include "installation/client_http.h"
#include "installation/protocole.h"
#include "main/services/chemin_texte.h"
#include "main/services/empreinte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "systeme/entrees.h"
#include "systeme/fichiers.h"

namespace lanceur {

namespace {

constexpr Paire MSG_TELECHARGEMENT_INTERROMPU{"download interrupted ({})", "téléchargement interrompu ({})"};
constexpr Paire MSG_MAUVAISE_TAILLE{"the downloaded file has the wrong size",
                                    "le fichier reçu n'a pas la bonne taille"};
constexpr Paire MSG_FICHIER_RECU_ABIME{"the downloaded file is damaged", "le fichier reçu est abîmé"};
constexpr Paire MSG_FICHIER_ENREGISTRE_ABIME{"the saved file is damaged", "le fichier enregistré est abîmé"};

}  // namespace

namespace fs = std::filesystem;

std::string message_ecriture_impossible_brut(const std::error_code& erreur) {
  return choisir(Paire{"can't write the file ({})", "écriture impossible ({})"}, texte_erreur(erreur));
}

Resultat<fs::path> telecharger_lanceur(const MiseAJourLanceur& maj, const fs::path& dossier) {
  const auto client = creer_client_transfert();
  if (!client) return echec(client.error());

  std::error_code erreur;
  erreur = creer_dossiers(dossier);
  if (erreur) return echec(choisir(MSG_DOSSIER_TEMPORAIRE, texte_erreur(erreur)));

  // Not a byte more than the announced size is ever held.
  auto reponse = client->envoyer(ADRESSE_SERVEUR.lire() + "lanceur/" + maj.fichier, maj.taille);
  if (!reponse) return echec(choisir(MSG_SERVEUR_MUET, reponse.error()));
  if (!statut_reussi(reponse->statut()))
    return echec(choisir(MSG_SERVEUR_REPOND, texte_statut(reponse->statut())));
  const auto corps = reponse->lire_corps();
  if (!corps && reponse->trop_long()) return echec(choisir(MSG_MAUVAISE_TAILLE));
  if (!corps) return echec(choisir(MSG_TELECHARGEMENT_INTERROMPU, corps.error()));

  if (corps->size() != maj.taille) return echec(choisir(MSG_MAUVAISE_TAILLE));
  if (calculer_empreinte(*corps) != maj.sha256) return echec(choisir(MSG_FICHIER_RECU_ABIME));

  const fs::path final = dossier / chemin_depuis_texte(maj.fichier);
  const fs::path partiel = dossier / chemin_depuis_texte(maj.fichier + ".part");
  if (const auto e = ecrire_fichier_entier(partiel, *corps))
    return echec(message_ecriture_impossible_brut(e));
  if (const auto e = renommer(partiel, final)) return echec(message_ecriture_impossible_brut(e));

  const auto relu = calculer_empreinte_fichier(final, [](std::uint64_t) {});
  if (!relu || *relu != maj.sha256) {
    (void)supprimer_entree(final);
    return echec(choisir(MSG_FICHIER_ENREGISTRE_ABIME));
  }
  return final;
}

}  // namespace lanceur
