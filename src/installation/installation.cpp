#include "installation/installation.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dossiers/effacement.h"
#include "dossiers/genre.h"
#include "installation/chemin_jeu.h"
#include "installation/ecriture_manifeste.h"
#include "installation/effacement_cache.h"
#include "installation/lecture_manifeste.h"
#include "installation/planification.h"
#include "installation/protocole.h"
#include "main/services/chemin_texte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "main/services/taille.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"
#include "systeme/fichiers.h"
#include "systeme/identite.h"
#include "systeme/liberation_differee.h"

namespace lanceur {

namespace {

constexpr Paire MSG_DOSSIER_DEJA_OCCUPE{
    "the \u201c{}\u201d folder already has other files in it. Choose another folder for the game",
    "le dossier « {} » contient déjà d'autres fichiers. Choisis un autre dossier pour le jeu"};
constexpr Paire MSG_PLACE_MANQUANTE{"Not enough space on this drive: {} needed, {} left.",
                                    "pas assez de place sur le disque : il faut {}, il reste {}"};
constexpr Paire MSG_ANCIENNE_COPIE_INSTALLATION{"an old copy can't be deleted ({})",
                                                "ancienne copie impossible à effacer ({})"};
constexpr Paire MSG_CREATION_DOSSIER_JEU{"the game folder can't be created ({})",
                                         "le dossier du jeu ne peut pas être créé ({})"};
constexpr Paire MSG_ECRITURE_DOSSIER_JEU{"the game folder can't be written to ({})",
                                         "le dossier du jeu n'accepte pas d'écriture ({})"};

}  // namespace

namespace fs = std::filesystem;

namespace {

using Identites = std::unordered_set<IdentiteFichier, HachageIdentite>;

// Whether every folder from the game folder down to `chemin` is a real folder
// of the game's volume: a file reached through a link or a mounted volume is
// not the game's to delete.
bool dans_le_dossier_jeu(const fs::path& dossier_jeu, const fs::path& chemin) {
  fs::path courant = dossier_jeu;
  const fs::path relatif = chemin.parent_path().lexically_relative(dossier_jeu);
  for (const fs::path& composant : relatif) {
    if (composant == ".") continue;
    courant /= composant;
    if (!est_genre(courant, GenreEntree::Dossier, false)) return false;
  }
  return true;
}

// Deletes the files of the old manifest that the new one no longer lists.
// Paths are compared as texts first; a file that is still one of the new
// manifest's files under another text (letter case on a volume that ignores
// it, a linked folder) is recognised by its identity and kept.
void nettoyer(const fs::path& dossier_jeu, const Manifeste& ancien, const Manifeste& nouveau,
              LiberationDifferee& liberation) {
  std::unordered_set<std::string_view> chemins;
  std::unordered_set<std::string> cles;
  Identites identites;
  for (const Fichier& f : nouveau.fichiers) {
    chemins.insert(f.chemin);
    const auto chemin = joindre_chemin(dossier_jeu, f.chemin);
    if (!chemin) continue;
    cles.insert(cle_chemin(*chemin));
    if (const auto identite = identite_fichier(*chemin)) identites.insert(*identite);
  }
  for (const Fichier& f : ancien.fichiers) {
    if (chemins.contains(f.chemin)) continue;
    const auto chemin = joindre_chemin(dossier_jeu, f.chemin);
    if (!chemin || cles.contains(cle_chemin(*chemin))) continue;
    const GenreEntree genre = genre_entree(*chemin).value_or(GenreEntree::Absent);
    // Folders (and volumes mounted on them) are never deleted.
    if (genre == GenreEntree::Absent || est_un_dossier(genre)) continue;
    if (!dans_le_dossier_jeu(dossier_jeu, *chemin)) continue;
    if (const auto identite = identite_fichier(*chemin); identite && identites.contains(*identite)) continue;
    (void)liberation.supprimer(*chemin);
  }
}

// The manifest carries no file modes and rebuilt files are made without the
// execute bit: the game's program gets it, or it could never be started. A
// failure here shows later as the launch's own error.
void rendre_executable(const fs::path& dossier, const std::string& executable) {
  const auto programme = joindre_chemin(dossier, executable);
  if (!programme) return;
  if (!est_genre(*programme, GenreEntree::Fichier, false)) return;
  (void)ajouter_droits(*programme, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
}

// What the install will do, worked out before the disk is touched.
struct Plan {
  Manifeste serveur;
  std::optional<Manifeste> local;
  std::vector<Fichier> a_ecrire;
  IndexMorceaux index;
  std::vector<Morceau> a_telecharger;
};

bool dossier_etranger(const ContexteDossiers& contexte) {
  return classer_dossier(contexte.dossier_jeu) == GenreDossier::Autre && !contexte.dossier_defaut;
}

// The server's manifest against the folder (an unfinished copy cleared
// first): the files to write, the pieces at hand and those to fetch, and the
// free-space check.
Resultat<Plan> planifier(const ContexteDossiers& contexte, const ClientHttp& client, SuiviProgression& suivi,
                         bool reparer) {
  const fs::path& dossier = contexte.dossier_jeu;
  signaler_progression(suivi, "preparation", 0, 0, true);
  auto serveur = lire_manifeste_serveur(client);
  if (!serveur) return echec(std::move(serveur.error()));
  // An unfinished copy is deleted whole before anything is judged in it: a
  // plan made against its files would find them whole, and nothing would be
  // rebuilt once they are gone.
  if (classer_dossier(dossier) == GenreDossier::CopieEnCours) {
    if (const std::error_code e = effacer_copie_en_cours(dossier))
      return echec(choisir(MSG_ANCIENNE_COPIE_INSTALLATION, decrire_erreur_fichier(e)));
  }
  Plan plan;
  plan.serveur = std::move(*serveur);
  plan.local = lire_manifeste_local(contexte.manifeste_local);
  if (reparer) signaler_progression(suivi, "verification", 0, 0, true);

  auto a_ecrire = lister_fichiers_a_ecrire(dossier, plan.local, plan.serveur.fichiers, reparer);
  if (!a_ecrire) return echec(std::move(a_ecrire.error()));
  plan.a_ecrire = std::move(*a_ecrire);
  plan.index = indexer_morceaux_locaux(dossier, plan.local, plan.serveur, plan.a_ecrire);
  plan.a_telecharger =
      lister_morceaux_a_telecharger(plan.a_ecrire, plan.index, contexte.dossier_telechargement);
  const std::uint64_t besoin = calculer_besoin(plan.a_ecrire, plan.a_telecharger);
  if (const auto libre = espace_libre(dossier); libre && besoin > *libre)
    return echec(choisir(MSG_PLACE_MANQUANTE, formater_taille(besoin), formater_taille(*libre)));
  return plan;
}

// The game folder made ready to be written: made, with the launcher's marker
// in it.
Resultat<void> preparer_dossier(const ContexteDossiers& contexte) {
  const fs::path& dossier = contexte.dossier_jeu;
  if (dossier_etranger(contexte)) return echec(choisir(MSG_DOSSIER_DEJA_OCCUPE, texte_chemin(dossier)));
  if (const std::error_code e = creer_dossiers(dossier))
    return echec(choisir(MSG_CREATION_DOSSIER_JEU, decrire_erreur_fichier(e)));
  if (!est_genre(contexte.marqueur, GenreEntree::Fichier, true)) {
    if (const std::error_code e = ecrire_fichier_durable(contexte.marqueur, TEXTE_MARQUEUR))
      return echec(choisir(MSG_ECRITURE_DOSSIER_JEU, decrire_erreur_fichier(e)));
  }
  return {};
}

// After the rebuild: the swap, the old manifest's leftovers, the installed
// copy of the manifest, and the piece cache's removal. The old files' space
// is back before the manifest is written, which on a full drive needs it as
// a deletion done at once would give it; the pieces' is back before the end.
Resultat<void> achever(const ContexteDossiers& contexte, const Plan& plan,
                       const std::vector<FichierAssemble>& assembles) {
  const fs::path& dossier = contexte.dossier_jeu;
  {
    LiberationDifferee liberation;
    if (auto r = echanger(dossier, assembles, liberation); !r) return r;
    if (plan.local) nettoyer(dossier, *plan.local, plan.serveur, liberation);
  }
  rendre_executable(dossier, plan.serveur.executable);
  // On the disk with its folder's entry before the cache goes and before OK.
  const fs::path copie_nouvelle = chemin_json_nouveau(contexte.manifeste_local);
  if (const std::error_code e =
          remplacer_fichier(contexte.manifeste_local, copie_nouvelle, serialiser_manifeste(plan.serveur)))
    return echec(texte_erreur(e));
  LiberationDifferee liberation;
  effacer_cache(contexte.dossier_telechargement, liberation);
  return {};
}

}  // namespace

Resultat<std::string> installer_jeu(const ContexteDossiers& contexte, SuiviProgression& suivi, bool reparer,
                                    const Attente& attente, int lecteurs) {
  const fs::path& dossier = contexte.dossier_jeu;
  if (est_un_dossier(genre_cible(dossier).value_or(GenreEntree::Absent)) && jeu_en_marche(dossier))
    return echec(choisir(MSG_FERMER_LE_JEU));
  if (dossier_etranger(contexte)) return echec(choisir(MSG_DOSSIER_DEJA_OCCUPE, texte_chemin(dossier)));
  auto client = creer_client_transfert();
  if (!client) return echec(std::move(client.error()));

  auto plan = planifier(contexte, *client, suivi, reparer);
  if (!plan) return echec(std::move(plan.error()));
  if (auto r = preparer_dossier(contexte); !r) return echec(std::move(r.error()));
  if (auto r = telecharger_morceaux(*client, std::move(plan->a_telecharger), contexte.dossier_telechargement,
                                    suivi, attente);
      !r)
    return echec(std::move(r.error()));

  const ProvenanceMorceaux provenance{plan->index, contexte.dossier_telechargement, *client, attente};
  auto assembles = reconstruire(dossier, plan->a_ecrire, provenance, lecteurs, suivi);
  if (!assembles) return echec(std::move(assembles.error()));

  std::uint64_t total = 0;
  for (const Fichier& f : plan->a_ecrire) total += f.taille;
  signaler_progression(suivi, "finition", total, total, true);
  if (auto r = achever(contexte, *plan, *assembles); !r) return echec(std::move(r.error()));
  signaler_progression(suivi, "fini", total, total, true);
  return std::move(plan->serveur.version);
}

}  // namespace lanceur
