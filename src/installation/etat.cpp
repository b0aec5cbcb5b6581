#include "installation/etat.h"

#include <system_error>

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

bool est_fichier(const fs::path& chemin) { return est_genre(chemin, GenreEntree::Fichier, true); }

bool jeu_lance(const fs::path& dossier_jeu, bool jeu_lance_connu) {
  if (jeu_lance_connu) return true;
  return est_un_dossier(genre_cible(dossier_jeu).value_or(GenreEntree::Absent)) && jeu_en_marche(dossier_jeu);
}

void ecrire_texte_ou_nul(std::string& sortie, const std::optional<std::string>& texte) {
  if (texte)
    ecrire_chaine_json(sortie, *texte);
  else
    sortie += "null";
}

void ecrire_booleen(std::string& sortie, bool valeur) { sortie += valeur ? "true" : "false"; }

}  // namespace

Resultat<EtatJeu> calculer_etat(const ContexteDossiers& contexte, bool jeu_lance_connu) {
  EtatJeu etat;
  const std::optional<Manifeste> local = lire_manifeste_local(contexte.manifeste_local);
  if (local) {
    const Resultat<fs::path> executable = joindre_chemin(contexte.dossier_jeu, local->executable);
    etat.installe = executable && est_fichier(*executable);
    etat.version_locale = local->version;
  }
  etat.marque = est_fichier(contexte.marqueur);
  etat.libre = espace_libre(contexte.dossier_jeu);
  etat.taille_installee = etat.marque ? taille_dossier(contexte.dossier_jeu) : 0;
  etat.dossier = texte_chemin(contexte.dossier_jeu);
  etat.dossier_defaut = contexte.dossier_defaut;
  etat.jeu_lance = jeu_lance(contexte.dossier_jeu, jeu_lance_connu);
  etat.lanceur = std::string(VERSION_LANCEUR);

  auto client = creer_client_transfert();
  if (!client) return echec(client.error());
  const Resultat<Manifeste> serveur = lire_manifeste_serveur(*client);
  if (!serveur) {
    etat.hors_ligne = true;
    return etat;
  }
  etat.version_serveur = serveur->version;
  for (const Fichier& fichier : serveur->fichiers)
    etat.taille_jeu = somme_bornee(etat.taille_jeu, fichier.taille);

  // Same version and the game's program in place: nothing is examined, only
  // a repair looks at the files themselves.
  if (etat.installe && etat.version_locale == etat.version_serveur) return etat;

  const auto a_ecrire = lister_fichiers_a_ecrire(contexte.dossier_jeu, local, serveur->fichiers, false);
  if (!a_ecrire) return echec(a_ecrire.error());
  const IndexMorceaux index = indexer_morceaux_locaux(contexte.dossier_jeu, local, *serveur);
  const std::vector<Morceau> a_telecharger =
      lister_morceaux_a_telecharger(*a_ecrire, index, contexte.dossier_telechargement);
  etat.a_telecharger = taille_a_telecharger(a_telecharger);
  etat.besoin = calculer_besoin(*a_ecrire, a_telecharger);
  return etat;
}

Apercu calculer_apercu(const fs::path& dossier_jeu, bool jeu_lance_connu) {
  Apercu apercu;
  if (auto client = creer_client_rapide()) {
    const auto version = lire_version_serveur(*client, ADRESSE_SERVEUR.lire() + "version.json");
    if (version) apercu.version_serveur = version->version;
  }
  apercu.jeu_lance = jeu_lance(dossier_jeu, jeu_lance_connu);
  return apercu;
}

std::string serialiser_etat(const EtatJeu& e) {
  std::string s = "{\"installe\":";
  ecrire_booleen(s, e.installe);
  s += ",\"marque\":";
  ecrire_booleen(s, e.marque);
  s += ",\"version_locale\":";
  ecrire_texte_ou_nul(s, e.version_locale);
  s += ",\"version_serveur\":";
  ecrire_texte_ou_nul(s, e.version_serveur);
  s += ",\"a_telecharger\":" + std::to_string(e.a_telecharger);
  s += ",\"taille_jeu\":" + std::to_string(e.taille_jeu);
  s += ",\"besoin\":" + std::to_string(e.besoin);
  ecrire_champ_libre(s, e.libre);
  s += ",\"taille_installee\":" + std::to_string(e.taille_installee);
  s += ",\"hors_ligne\":";
  ecrire_booleen(s, e.hors_ligne);
  s += ",\"dossier\":";
  ecrire_chaine_json(s, e.dossier);
  s += ",\"dossier_defaut\":";
  ecrire_booleen(s, e.dossier_defaut);
  s += ",\"jeu_lance\":";
  ecrire_booleen(s, e.jeu_lance);
  s += ",\"lanceur\":";
  ecrire_chaine_json(s, e.lanceur);
  s += '}';
  return s;
}

std::string serialiser_apercu(const Apercu& a) {
  std::string s = "{\"version_serveur\":";
  ecrire_texte_ou_nul(s, a.version_serveur);
  s += ",\"jeu_lance\":";
  ecrire_booleen(s, a.jeu_lance);
  s += '}';
  return s;
}

}  // namespace lanceur
