#include "installation/reconstruction.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "installation/chemin_jeu.h"
#include "installation/reconstruction/ecriture_en_fond.h"
#include "installation/reconstruction/lecture_anticipee.h"
#include "installation/reconstruction/source_morceaux.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"
#include "systeme/identite.h"

namespace lanceur {

namespace {

namespace fs = std::filesystem;

constexpr Paire MSG_DOSSIER_IMPOSSIBLE{"folder failed ({})", "dossier impossible ({})"};
constexpr Paire MSG_ECRITURE_CHEMIN{"can't write {} ({})", "écriture impossible : {} ({})"};
constexpr Paire MSG_FICHIER_ABIME{"file damaged after assembly: {}", "fichier abîmé après assemblage : {}"};

// Threads that write the rebuilt files and check them behind the writer.
constexpr int FILS_ECRITURE = 4;

std::uint64_t somme_t(const Fichier& f) {
  std::uint64_t s = 0;
  for (const Morceau& m : f.morceaux) s += m.t;
  return s;
}

// The temporary of the file of rank `rang`, whose path joined before.
fs::path temporaire_de(const fs::path& dossier_jeu, const std::vector<Fichier>& a_ecrire, std::size_t rang) {
  const auto chemin = joindre_chemin(dossier_jeu, a_ecrire[rang].chemin);
  return chemin ? chemin_temporaire(*chemin) : fs::path();
}

// What a failed rebuild takes back: the ".nouveau" files written in this
// run, then the folders made for the files after the one that failed, which
// a rebuild done in place would never have reached. The files are kept as
// ranks, their paths joined again only to be deleted; once the rebuild has
// succeeded they are the files to swap.
class Annulation {
 public:
  Annulation(const fs::path& dossier_jeu, const std::vector<Fichier>& a_ecrire)
      : dossier_jeu_(dossier_jeu), a_ecrire_(a_ecrire) {}
  Annulation(const Annulation&) = delete;
  Annulation& operator=(const Annulation&) = delete;
  ~Annulation() {
    if (garder_) return;
    for (const std::size_t rang : temporaires_)
      (void)supprimer_entree(temporaire_de(dossier_jeu_, a_ecrire_, rang));
    for (auto d = dossiers_.rbegin(); d != dossiers_.rend() && d->first > echec_; ++d)
      for (const fs::path& dossier : d->second) (void)supprimer_entree(dossier);  // only if empty
  }
  void temporaire(std::size_t rang) { temporaires_.push_back(rang); }
  // `crees`, deepest first, were made for the file of rank `fichier`.
  void dossiers(std::size_t fichier, std::vector<fs::path> crees) {
    if (!crees.empty()) dossiers_.emplace_back(fichier, std::move(crees));
  }
  void echec_au(std::size_t fichier) { echec_ = std::min(echec_, fichier); }
  // The files written, which stay.
  std::vector<std::size_t> garder() {
    garder_ = true;
    return std::move(temporaires_);
  }

 private:
  const fs::path& dossier_jeu_;
  const std::vector<Fichier>& a_ecrire_;
  std::vector<std::size_t> temporaires_;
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

// The writer. It obtains the pieces (the readers ahead hand over most of
// them) and gives them to the writes and the checks, which run behind it;
// whatever it does that the sequential loop would do only after the files
// before it had passed waits for them first: a failure of its own, a fetch
// from the server, a leftover ".nouveau" to truncate. Folders are made at
// once, and taken back when a file before fails.
class Reconstruction {
 public:
  Reconstruction(const fs::path& dossier_jeu, const std::vector<Fichier>& a_ecrire,
                 const SourceMorceaux& source, int lecteurs, SuiviProgression& suivi)
      : dossier_jeu_(dossier_jeu),
        a_ecrire_(a_ecrire),
        source_(source),
        annulation_(dossier_jeu, a_ecrire),
        anticipee_(a_ecrire, source, lecteurs),
        ecriture_(suivi, "assemblage", lecteurs > 0 ? FILS_ECRITURE : 0) {
    for (const Fichier& f : a_ecrire) total_ += f.taille;
  }

  Resultat<void> reconstruire(std::size_t rang);
  Resultat<std::vector<std::size_t>> terminer() {
    if (const auto panne = ecriture_.attendre()) return echec(texte_panne(*panne));
    return annulation_.garder();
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

  // Whether no file begun before has the key `cle`; if none has, the file
  // of rank `rang` is noted with it.
  bool nouvelle_cle(const std::string& cle, std::size_t rang) {
    const std::size_t h = std::hash<std::string>{}(cle);
    const auto [debut, fin] = cles_.equal_range(h);
    for (auto c = debut; c != fin; ++c) {
      const auto autre = joindre_chemin(dossier_jeu_, a_ecrire_[c->second].chemin);
      if (autre && cle_chemin(*autre) == cle) return false;
    }
    cles_.emplace(h, rang);
    return true;
  }

  const fs::path& dossier_jeu_;
  const std::vector<Fichier>& a_ecrire_;
  const SourceMorceaux& source_;
  // Destroyed last, once every file is closed.
  Annulation annulation_;
  std::vector<std::uint64_t> debuts_;  // the rank of each started file's first step
  LectureAnticipee anticipee_;
  EcritureEnFond ecriture_;
  std::uint64_t total_ = 0;
  std::uint64_t fait_ = 0;
  // A manifest may list one path twice, or two texts that name one file.
  // Both would share one "<file>.nouveau", and the second swap would delete
  // the file the first has just put in place; the first entry is the one
  // rebuilt. Each key is kept as its hash and the rank of its file, the key
  // itself derived again on a hash met before: a game may have hundreds of
  // thousands of files.
  std::unordered_multimap<std::size_t, std::size_t> cles_;
  std::unordered_set<IdentiteFichier, HachageIdentite> identites_temporaires_;
};

Resultat<void> Reconstruction::reconstruire(std::size_t rang) {
  const Fichier& fichier = a_ecrire_[rang];
  auto chemin = joindre_chemin(dossier_jeu_, fichier.chemin);
  if (!chemin) return echouer(std::move(chemin.error()));
  const fs::path temporaire = chemin_temporaire(*chemin);
  const auto deja = identite_fichier(temporaire);
  if (!nouvelle_cle(cle_chemin(*chemin), rang) || (deja && identites_temporaires_.contains(*deja))) {
    for (std::size_t i = 0; i < fichier.morceaux.size(); ++i) anticipee_.suivant();
    avancer(somme_t(fichier));
    return {};
  }

  // A leftover is truncated only when the sequential loop would reach it,
  // and a file is begun beside others only with room for all of them;
  // folders made sooner are taken back should a file before fail.
  ecriture_.attendre_un_fichier_ferme();
  if (deja || !ecriture_.a_la_place(chemin->parent_path(), fichier.taille))
    if (auto avant = attendre_les_precedents()) return echec(std::move(*avant));
  std::vector<fs::path> absents = dossiers_absents(chemin->parent_path());
  const std::error_code ec = creer_dossiers(chemin->parent_path());
  annulation_.dossiers(debuts_.size(), std::move(absents));
  debuts_.push_back(ecriture_.rang_suivant());
  if (ec) return echouer(choisir(MSG_DOSSIER_IMPOSSIBLE, decrire_erreur_fichier(ec)));
  auto sortie = FichierEcriture::creer(temporaire);
  if (!sortie)
    return echouer(choisir(MSG_ECRITURE_CHEMIN, fichier.chemin, decrire_erreur_fichier(sortie.error())));
  annulation_.temporaire(rang);
  if (const auto identite = identite_fichier(temporaire)) identites_temporaires_.insert(*identite);
  ecriture_.commencer(std::move(*sortie), temporaire, fichier.chemin, fichier.sha256, fichier.taille);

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
  return {};
}

}  // namespace

Resultat<std::vector<std::size_t>> reconstruire(const fs::path& dossier_jeu,
                                                const std::vector<Fichier>& a_ecrire,
                                                const ProvenanceMorceaux& provenance, int lecteurs,
                                                SuiviProgression& suivi) {
  const SourceMorceaux source(provenance.index, provenance.cache, provenance.client, provenance.attente);
  Reconstruction reconstruction(dossier_jeu, a_ecrire, source, lecteurs, suivi);
  for (std::size_t rang = 0; rang < a_ecrire.size(); ++rang)
    if (auto r = reconstruction.reconstruire(rang); !r) return echec(std::move(r.error()));
  return reconstruction.terminer();
}

}  // namespace lanceur
