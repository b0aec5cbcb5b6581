/*
 * Gathers what is known of the game from the disk, the running processes and the server, and
 * writes it as JSON. calculer_etat fills the local facts first, then asks the server, so an
 * unreachable server still yields a usable record. It compares files with the server manifest only
 * when the versions differ or the program is missing. calculer_apercu is the light variant: it
 * asks for the version file alone and never reads a manifest.
 */
#include "installation/etat.h"

#include <system_error>

#include "dossiers/nature_chemin.h"
#include "dossiers/parcours.h"
#include "dossiers/plan_deplacement.h"
#include "installation/adresse_serveur.h"
#include "installation/chemin_jeu.h"
#include "installation/client_http.h"
#include "installation/lecture_manifeste.h"
#include "installation/planification.h"
#include "installation/protocole.h"
#include "main/services/chemin_texte.h"
#include "main/services/json.h"
#include "main/services/somme_bornee.h"
#include "main/services/version.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"

namespace lanceur {
namespace fs = std::filesystem;
namespace {

// The process scan runs only if the path leads to a folder. A path whose kind can't be read counts
// as absent, so the answer is then false.
bool jeu_lance(const fs::path& dossier_jeu, bool jeu_lance_connu) {
  if (jeu_lance_connu) return true;
  return est_un_dossier(genre_cible(dossier_jeu).value_or(GenreEntree::Absent)) && jeu_en_marche(dossier_jeu);
}

}  // namespace

Resultat<EtatJeu> calculer_etat(const ContexteDossiers& contexte, bool jeu_lance_connu) {
  EtatJeu etat;
  const std::optional<Manifeste> local = lire_manifeste_local(contexte.manifeste_local);
  if (local) {
    const Resultat<fs::path> executable = joindre_chemin(contexte.dossier_jeu, local->executable);
    // A manifest copy is not enough: its executable path must be accepted by joindre_chemin and
    // lead to a file. The local version is reported even when this is false.
    etat.installe = executable && est_fichier_lien_suivi(*executable);
    etat.version_locale = local->version;
  }
  etat.marque = est_fichier_lien_suivi(contexte.marqueur);
  etat.libre = espace_libre(contexte.dossier_jeu);
  // An unmarked folder may hold files that are not the game's, so it is not measured.
  etat.taille_installee = etat.marque ? taille_dossier(contexte.dossier_jeu) : 0;
  etat.dossier = texte_chemin(contexte.dossier_jeu);
  etat.dossier_defaut = contexte.dossier_defaut;
  etat.jeu_lance = jeu_lance(contexte.dossier_jeu, jeu_lance_connu);
  etat.lanceur = std::string(VERSION_LANCEUR);

  auto client = creer_client_transfert();
  if (!client) return echec(client.error());
  const Resultat<Manifeste> serveur = lire_manifeste_serveur(*client);
  // Any failure to read the manifest counts as offline, not as an error. The server version stays
  // empty and the three server sizes stay 0, while the local fields above are kept.
  if (!serveur) {
    etat.hors_ligne = true;
    return etat;
  }
  etat.version_serveur = serveur->version;
  // The sum saturates instead of wrapping: files of 100 and 50 bytes give 150, and absurd sizes
  // stop at the maximum.
  for (const Fichier& fichier : serveur->fichiers)
    etat.taille_jeu = somme_bornee(etat.taille_jeu, fichier.taille);

  // Same version and the game's program in place: nothing is examined, only
  // a repair looks at the files themselves.
  if (etat.installe && etat.version_locale == etat.version_serveur) return etat;

  // Reached on a first install, an update, or when the program is gone although the versions
  // match. On the early return above, both amounts stay 0, meaning nothing to fetch.
  const auto besoins =
      evaluer_besoins(contexte.dossier_jeu, local, *serveur, contexte.dossier_telechargement);
  if (!besoins) return echec(besoins.error());
  etat.a_telecharger = besoins->a_telecharger;
  etat.besoin = besoins->besoin;
  return etat;
}

Apercu calculer_apercu(const fs::path& dossier_jeu, bool jeu_lance_connu) {
  Apercu apercu;
  if (auto client = creer_client_rapide()) {
    const auto version = lire_version_serveur(*client, ADRESSE_SERVEUR.lire() + "version.json");
    // Without a client or a readable answer the version stays empty, and the running check below
    // is still made.
    if (version) apercu.version_serveur = version->version;
  }
  apercu.jeu_lance = jeu_lance(dossier_jeu, jeu_lance_connu);
  return apercu;
}

// Absent versions and unknown free space are written as null, so a reader can tell unknown space
// from a full drive's 0.
std::string serialiser_etat(const EtatJeu& e) {
  return ObjetJson()
      .booleen("installe", e.installe)
      .booleen("marque", e.marque)
      .texte_ou_nul("version_locale", e.version_locale)
      .texte_ou_nul("version_serveur", e.version_serveur)
      .nombre("a_telecharger", e.a_telecharger)
      .nombre("taille_jeu", e.taille_jeu)
      .nombre("besoin", e.besoin)
      .nombre_ou_nul("libre", e.libre)
      .nombre("taille_installee", e.taille_installee)
      .booleen("hors_ligne", e.hors_ligne)
      .texte("dossier", e.dossier)
      .booleen("dossier_defaut", e.dossier_defaut)
      .booleen("jeu_lance", e.jeu_lance)
      .texte("lanceur", e.lanceur)
      .fermer();
}

std::string serialiser_apercu(const Apercu& a) {
  return ObjetJson()
      .texte_ou_nul("version_serveur", a.version_serveur)
      .booleen("jeu_lance", a.jeu_lance)
      .fermer();
}

}  // namespace lanceur
