#include "dossiers/plan_deplacement.h"

#include "dossiers/genre.h"
#include "dossiers/marge_espace.h"
#include "dossiers/nature_chemin.h"
#include "dossiers/parcours.h"
#include "main/services/chemin_texte.h"
#include "main/services/json.h"
#include "main/services/langue.h"
#include "main/services/taille.h"
#include "systeme/faits.h"
#include "systeme/parente.h"

namespace lanceur {

namespace {

constexpr Paire MSG_DEJA_DANS_CE_DOSSIER{"The game is already in this folder.",
                                         "Le jeu est déjà dans ce dossier."};
constexpr Paire MSG_DANS_LE_DOSSIER_DU_JEU{
    "This folder is inside the game folder. Choose another place.",
    "Ce dossier est à l'intérieur du dossier du jeu. Choisis un autre endroit."};
constexpr Paire MSG_JEU_DEJA_LA{"There is already a Cloudmere game in \u201c{}\u201d.",
                                "Il y a déjà un jeu Cloudmere dans « {} »."};

}  // namespace

namespace fs = std::filesystem;

Resultat<PlanDeplacement> planifier_deplacement(const ContexteDossiers& contexte, const fs::path& parent) {
  if (!est_fichier_lien_suivi(contexte.marqueur) || !est_fichier_lien_suivi(contexte.manifeste_local))
    return echec(choisir(MSG_RIEN_A_DEPLACER));

  auto destination = dossier_du_jeu_dans(parent);
  if (!destination) return std::unexpected(destination.error());
  // By the folders themselves: through a link, a bind mount or a mapped drive
  // letter the destination may still be the game folder or lie inside it, and
  // the verified copy would then be deleted with the old folder; an
  // unfinished copy holding the game folder would be cleared with the game.
  switch (situer_dossier(*destination, contexte.dossier_jeu)) {
    case Parente::Meme: return echec(choisir(MSG_DEJA_DANS_CE_DOSSIER));
    case Parente::Dedans: return echec(choisir(MSG_DANS_LE_DOSSIER_DU_JEU));
    case Parente::Contient: return echec(choisir(MSG_DOSSIER_OCCUPE, texte_chemin(*destination)));
    case Parente::Aucune: break;
  }

  const GenreDossier genre_destination = classer_dossier(*destination);
  switch (genre_destination) {
    case GenreDossier::Marque: return echec(choisir(MSG_JEU_DEJA_LA, texte_chemin(*destination)));
    case GenreDossier::Autre: return echec(choisir(MSG_DOSSIER_OCCUPE, texte_chemin(*destination)));
    case GenreDossier::Absent:
    case GenreDossier::Vide:
    case GenreDossier::CopieEnCours: break;
  }
  if (!peut_ecrire(parent)) return echec(message_sans_droit_ecriture());

  PlanDeplacement plan;
  // The way the rename will find out: another mount of the same file system
  // refuses it as another volume.
  plan.copie = !meme_volume(parent, contexte.dossier_jeu);
  plan.taille = taille_dossier(contexte.dossier_jeu);
  plan.libre = espace_libre(parent);
  // The move clears an unfinished copy before it copies: the room that copy
  // holds is free for this move, or a copy cut short would fill the drive
  // enough to refuse every later attempt.
  if (plan.libre && genre_destination == GenreDossier::CopieEnCours)
    *plan.libre += taille_dossier(*destination);
  if (plan.copie && plan.libre && *plan.libre < plan.taille + MARGE_ESPACE)
    return echec(choisir(MSG_PLACE_INSUFFISANTE, formater_taille(plan.taille + MARGE_ESPACE),
                         formater_taille(*plan.libre)));
  plan.destination = texte_chemin(*destination);
  plan.chemin_destination = std::move(*destination);
  return plan;
}

std::string ecrire_plan_deplacement(const PlanDeplacement& plan) {
  return ObjetJson()
      .texte("destination", plan.destination)
      .booleen("copie", plan.copie)
      .nombre("taille", plan.taille)
      .nombre_ou_nul("libre", plan.libre)
      .fermer();
}

}  // namespace lanceur
