#include "installation/installation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dossiers/effacement.h"
#include "dossiers/genre.h"
#include "installation/assemblage.h"
#include "installation/chemin_jeu.h"
#include "installation/ecriture_en_fond.h"
#include "installation/ecriture_manifeste.h"
#include "installation/effacement_cache.h"
#include "installation/lecture_anticipee.h"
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
constexpr Paire MSG_DOSSIER_IMPOSSIBLE{"folder failed ({})", "dossier impossible ({})"};
constexpr Paire MSG_ECRITURE_CHEMIN{"can't write {} ({})", "écriture impossible : {} ({})"};
constexpr Paire MSG_FICHIER_ABIME{"file damaged after assembly: {}", "fichier abîmé après assemblage : {}"};

}  // namespace

namespace fs = std::filesystem;

namespace {

using Identites = std::unordered_set<IdentiteFichier, HachageIdentite>;

std::uint64_t somme_t(const Fichier& f) {
  std::uint64_t s = 0;
  for (const Morceau& m : f.morceaux) s += m.t;
  return s;
}

// What a failed rebuild takes back: the ".nouveau" files written in this
// run, then the folders made for the files after the one that failed, which
// a rebuild done in place would never have reached.
class Annulation {
 public:
  Annulation() = default;
  Annulation(const Annulation&) = delete;
  Annulation& operator=(const Annulation&) = delete;
  ~Annulation() {
    if (garder_) return;
    for (const fs::path& t : temporaires_) (void)supprimer_entree(t);
    for (auto d = dossiers_.rbegin(); d != dossiers_.rend() && d->first > echec_; ++d)
      for (const fs::path& dossier : d->second) (void)supprimer_entree(dossier);  // only if empty
  }
  void temporaire(fs::path chemin) { temporaires_.push_back(std::move(chemin)); }
  // `crees`, deepest first, were made for the file of rank `fichier`.
  void dossiers(std::size_t fichier, std::vector<fs::path> crees) {
    if (!crees.empty()) dossiers_.emplace_back(fichier, std::move(crees));
  }
  void echec_au(std::size_t fichier) { echec_ = std::min(echec_, fichier); }
  void garder() { garder_ = true; }

 private:
  std::vector<fs::path> temporaires_;
  std::vector<std::pair<std::size_t, std::vector<fs::path>>> dossiers_;
  std::size_t echec_ = SIZE_MAX;
  bool garder_ = false;
};

// The folders from `dossier` up that do not exist yet, deepest first.
std::vector<fs::path> dossiers_absents(fs::path dossier) {
  std::vector<fs::path> absents;
  for (; dossier.has_relative_path(); dossier = dossier.parent_path()) {
    const auto genre = genre_entree(dossier);
    if (!genre || *genre != GenreEntree::Absent) break;
    absents.push_back(dossier);
  }
  return absents;
}

// The rebuild of the files in order. The writer obtains the pieces (the
// readers ahead hand over most of them) and gives them to the writes and the
// checks, which run behind it (ecriture_en_fond.h); whatever the writer
// does that the sequential loop would do only after the files before it had
// passed waits for them first: a failure of its own, a fetch from the
// server, a leftover ".nouveau" to truncate. Folders are made at once, and
// taken back when a file before fails.
class Reconstruction {
 public:
  Reconstruction(const fs::path& dossier_jeu, const std::vector<Fichier>& a_ecrire,
                 const SourceMorceaux& source, int lecteurs, SuiviProgression& suivi, std::uint64_t total)
      : dossier_jeu_(dossier_jeu),
        source_(source),
        anticipee_(a_ecrire, source, lecteurs),
        ecriture_(suivi, "assemblage", lecteurs > 0 ? FILS_ECRITURE : 0),
        total_(total) {}

  Resultat<void> reconstruire(const Fichier& fichier);
  Resultat<std::vector<FichierAssemble>> terminer() {
    if (const auto panne = ecriture_.attendre()) return echec(texte_panne(*panne));
    annulation_.garder();
    return std::move(assembles_);
  }

 private:
  // Reported once everything before it has passed.
  void avancer(std::uint64_t t) {
    fait_ += t;
    ecriture_.signaler(fait_, total_);
  }
  // The failure's text; what was done for the files after it is undone.
  std::string texte_panne(const PanneEcriture& panne) {
    const auto apres = std::ranges::upper_bound(debuts_, panne.rang);
    annulation_.echec_au(static_cast<std::size_t>(apres - debuts_.begin()) - 1);
    return panne.abime ? choisir(MSG_FICHIER_ABIME, *panne.abime) : message_ecriture_impossible(panne.erreur);
  }
  // Whether the files before have all passed: when one failed, its failure.
  std::optional<std::string> attendre_les_precedents() {
    if (const auto panne = ecriture_.attendre()) return texte_panne(*panne);
    return std::nullopt;
  }
  // The writer's own failure, unless one before it comes first.
  Resultat<void> echouer(std::string erreur) {
    if (auto avant = attendre_les_precedents()) return echec(std::move(*avant));
    return echec(std::move(erreur));
  }

  const fs::path& dossier_jeu_;
  const SourceMorceaux& source_;
  // Destroyed last, once every file is closed.
  Annulation annulation_;
  std::vector<std::uint64_t> debuts_;  // the rank of each started file's first step
  LectureAnticipee anticipee_;
  EcritureEnFond ecriture_;
  std::uint64_t total_;
  std::uint64_t fait_ = 0;
  std::vector<FichierAssemble> assembles_;
  // A manifest may list one path twice, or two texts that name one file.
  // Both would share one "<file>.nouveau", and the second swap would delete
  // the file the first has just put in place; the first entry is the one
  // rebuilt.
  std::unordered_set<std::string> cles_;
  Identites identites_temporaires_;
};

Resultat<void> Reconstruction::reconstruire(const Fichier& fichier) {
  auto chemin = joindre_chemin(dossier_jeu_, fichier.chemin);
  if (!chemin) return echouer(std::move(chemin.error()));
  const fs::path temporaire = chemin_temporaire(*chemin);
  const auto deja = identite_fichier(temporaire);
  if (!cles_.insert(cle_chemin(*chemin)).second || (deja && identites_temporaires_.contains(*deja))) {
    for (std::size_t i = 0; i < fichier.morceaux.size(); ++i) anticipee_.suivant();
    avancer(somme_t(fichier));
    return {};
  }

  // A leftover is truncated only when the sequential loop would reach it;
  // folders made sooner are taken back should a file before fail.
  if (deja)
    if (auto avant = attendre_les_precedents()) return echec(std::move(*avant));
  std::vector<fs::path> absents = dossiers_absents(chemin->parent_path());
  const std::error_code ec = creer_dossiers(chemin->parent_path());
  annulation_.dossiers(debuts_.size(), std::move(absents));
  debuts_.push_back(ecriture_.rang_suivant());
  if (ec) return echouer(choisir(MSG_DOSSIER_IMPOSSIBLE, decrire_erreur_fichier(ec)));
  auto sortie = FichierEcriture::creer(temporaire);
  if (!sortie)
    return echouer(choisir(MSG_ECRITURE_CHEMIN, fichier.chemin, decrire_erreur_fichier(sortie.error())));
  annulation_.temporaire(temporaire);
  if (const auto identite = identite_fichier(temporaire)) identites_temporaires_.insert(*identite);
  ecriture_.commencer(std::move(*sortie), temporaire, fichier.chemin, fichier.sha256);

  for (const Morceau& morceau : fichier.morceaux) {
    // What the readers ahead could not get takes the whole way, in order.
    std::optional<std::string> pret = anticipee_.suivant();
    if (!pret)
      if (auto avant = attendre_les_precedents()) return echec(std::move(*avant));
    auto octets = pret ? Resultat<std::string>(std::move(*pret)) : source_.obtenir(morceau);
    if (!octets) return echec(std::move(octets.error()));
    ecriture_.ajouter(std::move(*octets));
    if (const auto panne = ecriture_.panne()) return echec(texte_panne(*panne));
    avancer(morceau.t);
  }
  ecriture_.terminer();
  assembles_.push_back({fichier.chemin, temporaire});
  return {};
}

Resultat<void> echanger(const fs::path& dossier_jeu, const std::vector<FichierAssemble>& assembles,
                        LiberationDifferee& liberation) {
  for (const FichierAssemble& a : assembles) {
    auto chemin = joindre_chemin(dossier_jeu, a.chemin);
    if (!chemin) return echec(std::move(chemin.error()));
    const GenreEntree genre = genre_cible(*chemin).value_or(GenreEntree::Absent);
    if (genre != GenreEntree::Absent) {
      // Deleted as a file: a folder in the way can't be.
      if (est_un_dossier(genre) || liberation.supprimer(*chemin)) return echec(message_fichier_bloque());
    }
    if (const std::error_code ec = renommer(a.temporaire, *chemin))
      return echec(message_remplacement_impossible(ec));
  }
  return {};
}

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
  std::error_code ec;
  fs::permissions(*programme, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
}

}  // namespace

std::string message_fichier_bloque() {
  return choisir(Paire{"a game file is locked: close the game and try again",
                       "un fichier du jeu est bloqué : ferme le jeu puis réessaie"});
}

std::string message_remplacement_impossible(const std::error_code& erreur) {
  return choisir(Paire{"can't replace the file ({})", "remplacement impossible ({})"},
                 decrire_erreur_fichier(erreur));
}

std::string message_erreur_io(const std::error_code& erreur) { return texte_erreur(erreur); }

Resultat<std::string> installer_jeu(const ContexteDossiers& contexte, SuiviProgression& suivi, bool reparer,
                                    const Attente& attente, int lecteurs) {
  const fs::path& dossier = contexte.dossier_jeu;
  const auto dossier_etranger = [&] {
    return classer_dossier(dossier) == GenreDossier::Autre && !contexte.dossier_defaut;
  };
  std::error_code ec;

  // Checks.
  if (est_un_dossier(genre_cible(dossier).value_or(GenreEntree::Absent)) && jeu_en_marche(dossier))
    return echec(choisir(MSG_FERMER_LE_JEU));
  if (dossier_etranger()) return echec(choisir(MSG_DOSSIER_DEJA_OCCUPE, texte_chemin(dossier)));
  auto client = creer_client_transfert();
  if (!client) return echec(std::move(client.error()));
  signaler_progression(suivi, "preparation", 0, 0, true);
  auto serveur = lire_manifeste_serveur(*client);
  if (!serveur) return echec(std::move(serveur.error()));
  const std::optional<Manifeste> local = lire_manifeste_local(contexte.manifeste_local);
  if (reparer) signaler_progression(suivi, "verification", 0, 0, true);

  // Planning.
  auto a_ecrire = lister_fichiers_a_ecrire(dossier, local, serveur->fichiers, reparer);
  if (!a_ecrire) return echec(std::move(a_ecrire.error()));
  const IndexMorceaux index = indexer_morceaux_locaux(dossier, local, *serveur, *a_ecrire);
  std::vector<Morceau> a_telecharger =
      lister_morceaux_a_telecharger(*a_ecrire, index, contexte.dossier_telechargement);
  const std::uint64_t besoin = calculer_besoin(*a_ecrire, a_telecharger);
  if (const auto libre = espace_libre(dossier); libre && besoin > *libre)
    return echec(choisir(MSG_PLACE_MANQUANTE, formater_taille(besoin), formater_taille(*libre)));

  // Preparing the folder.
  if (dossier_etranger()) return echec(choisir(MSG_DOSSIER_DEJA_OCCUPE, texte_chemin(dossier)));
  if (classer_dossier(dossier) == GenreDossier::CopieEnCours) {
    if (const std::error_code e = effacer_copie_en_cours(dossier))
      return echec(choisir(MSG_ANCIENNE_COPIE_INSTALLATION, decrire_erreur_fichier(e)));
  }
  ec = creer_dossiers(dossier);
  if (ec) return echec(choisir(MSG_CREATION_DOSSIER_JEU, decrire_erreur_fichier(ec)));
  if (!est_genre(contexte.marqueur, GenreEntree::Fichier, true)) {
    if (const std::error_code e = ecrire_fichier_durable(contexte.marqueur, TEXTE_MARQUEUR))
      return echec(choisir(MSG_ECRITURE_DOSSIER_JEU, decrire_erreur_fichier(e)));
  }

  // Download.
  if (auto r = telecharger_morceaux(*client, std::move(a_telecharger), contexte.dossier_telechargement, suivi,
                                    attente);
      !r)
    return echec(std::move(r.error()));

  // Rebuild.
  std::uint64_t total = 0;
  for (const Fichier& f : *a_ecrire) total += f.taille;
  std::vector<FichierAssemble> assembles;
  {
    const SourceMorceaux source(index, contexte.dossier_telechargement, *client, attente);
    Reconstruction reconstruction(dossier, *a_ecrire, source, lecteurs, suivi, total);
    for (const Fichier& f : *a_ecrire)
      if (auto r = reconstruction.reconstruire(f); !r) return echec(std::move(r.error()));
    auto faits = reconstruction.terminer();
    if (!faits) return echec(std::move(faits.error()));
    assembles = std::move(*faits);
  }

  // Swap. The old files' and the pieces' space is given back meanwhile,
  // entirely before the end.
  signaler_progression(suivi, "finition", total, total, true);
  {
    LiberationDifferee liberation;
    if (auto r = echanger(dossier, assembles, liberation); !r) return echec(std::move(r.error()));

    // Clean-up and the installed copy.
    if (local) nettoyer(dossier, *local, *serveur, liberation);
    rendre_executable(dossier, serveur->executable);
    const fs::path copie_nouvelle = chemin_json_nouveau(contexte.manifeste_local);
    if (const std::error_code e =
            remplacer_fichier(contexte.manifeste_local, copie_nouvelle, serialiser_manifeste(*serveur)))
      return echec(message_erreur_io(e));
    effacer_cache(contexte.dossier_telechargement, liberation);
  }
  signaler_progression(suivi, "fini", total, total, true);
  return std::move(serveur->version);
}

}  // namespace lanceur
