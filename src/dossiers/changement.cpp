#include "dossiers/changement.h"

#include "dossiers/effacement.h"
#include "dossiers/genre.h"
#include "dossiers/nature_chemin.h"
#include "main/services/chemin_texte.h"
#include "systeme/entrees.h"
#include "systeme/parente.h"

namespace lanceur {

namespace fs = std::filesystem;

Resultat<ContexteDossiers> changer_dossier_jeu(const fs::path& donnees,
                                               const std::optional<fs::path>& parent) {
  const ContexteDossiers actuel = charger_dossiers(donnees);
  if (est_fichier_lien_suivi(actuel.manifeste_local)) return echec(choisir(MSG_DEJA_INSTALLE));

  fs::path cible = donnees / NOM_DOSSIER_DEFAUT;
  std::optional<fs::path> reglage;
  if (parent) {
    auto dossier = dossier_du_jeu_dans(*parent);
    if (!dossier) return std::unexpected(dossier.error());
    if (classer_dossier(*dossier) == GenreDossier::Autre)
      return echec(choisir(MSG_DOSSIER_OCCUPE, texte_chemin(*dossier)));
    if (!peut_ecrire(*dossier)) return echec(message_sans_droit_ecriture());
    cible = *dossier;
    reglage = cible;
  }

  // A folder the launcher made for a game never installed would stay behind
  // forever; the safety check keeps anything else out of reach. Not when the
  // target is that folder by another path, or lies inside it: deleting it
  // would empty the target.
  const bool manifeste_absent = !existe(actuel.manifeste_local);
  const Parente parente = situer_dossier(cible, actuel.dossier_jeu);
  if (parente != Parente::Meme && parente != Parente::Dedans && est_fichier_lien_suivi(actuel.marqueur) &&
      manifeste_absent)
    (void)effacer_dossier_jeu(actuel.dossier_jeu);

  if (auto enregistre = enregistrer_reglage(donnees, reglage); !enregistre)
    return std::unexpected(enregistre.error());
  return charger_dossiers(donnees);
}

}  // namespace lanceur
