#include "installation/reconstruction/ecriture_en_fond.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "installation/reconstruction/relecture.h"
#include "main/services/empreinte.h"
#include "main/services/somme_bornee.h"
#include "systeme/faits.h"

namespace lanceur {

namespace {

// Bytes given to the writes and not yet written.
constexpr std::uint64_t OCTETS_EN_ECRITURE = 8ull << 20;

// Room counted for each file on top of its bytes: the blocks it is rounded
// to and the volume's own records.
constexpr std::uint64_t MARGE_PAR_FICHIER = 1ull << 20;

// Threads flushing the files ended, beside the writes: the flushes of many
// files at once share the volume's journal commits, and a write thread goes
// on with its next file instead of waiting for the disk.
constexpr int FILS_VIDAGE = 8;

// Files ended and waiting for a flush thread; beyond it a write thread
// flushes its file itself, so the open handles stay few.
constexpr std::size_t EN_ATTENTE_DE_VIDAGE = 32;

// Files begun and not yet closed. Each holds a handle, and its check another,
// until its flush: a game of many small files fits thousands in the bytes
// waiting to be written, past the handles a process may hold (1,024 by
// default in a desktop session).
constexpr std::size_t FICHIERS_OUVERTS = 64;

}  // namespace

// Each file goes to one of a few threads, which writes its pieces in order
// and closes it, and to one of a few more, which reads the file back as it
// grows (relecture.h) to compare its digest with the manifest's once the
// file is closed; no byte is held for the check.
class EcritureEnFond::Etat {
 public:
  Etat(SuiviProgression& suivi, std::string_view etape, int fils);
  ~Etat();

  void commencer(FichierEcriture fichier, std::filesystem::path temporaire, std::string chemin,
                 std::string sha256, std::uint64_t taille);
  bool a_la_place(const std::filesystem::path& dossier, std::uint64_t taille);
  void attendre_un_fichier_ferme();
  void ajouter(std::string octets);
  void terminer();
  void signaler(std::uint64_t fait, std::uint64_t total);
  std::uint64_t rang_suivant() const { return rang_suivant_; }
  std::optional<PanneEcriture> panne();
  std::optional<PanneEcriture> attendre();

 private:
  struct Poste;
  struct Voie;
  struct Verificateur;
  struct Travail {
    std::uint64_t rang = 0;
    std::shared_ptr<Poste> poste;
    std::string octets;  // empty: the end of the file
    bool fin = false;
  };
  struct Rapport {
    std::uint64_t rang;
    std::uint64_t fait;
    std::uint64_t total;
  };

  // Carries out the step, which ends now or, for a file's check, once its
  // checker has read it whole.
  void executer(Travail& travail, bool sauter);
  void confier(Travail travail);
  void boucler(Voie& voie);
  void verifier(Verificateur& verificateur);
  void vider();
  // The step of this rank is done, with its failure if any.
  void conclure(std::uint64_t rang, std::optional<PanneEcriture> panne);
  // Passes the reports whose turn has come, one thread at a time.
  void emettre();
  // Locked: whether every step before this rank is done.
  bool fait_avant(std::uint64_t rang) const;
  // Locked: whether the report of this rank may pass now.
  bool peut_passer(std::uint64_t rang) const;

  SuiviProgression& suivi_;
  std::string_view etape_;
  std::uint64_t plafond_ = OCTETS_EN_ECRITURE;
  std::uint64_t rang_suivant_ = 0;  // the writer's own
  std::shared_ptr<Poste> courant_;  // the writer's own

  std::mutex verrou_;
  std::condition_variable pour_ecrivain_;
  std::set<std::uint64_t> en_cours_;  // ranks of the steps given and not done
  std::deque<Rapport> rapports_;      // waiting for their turn
  bool emission_ = false;
  std::uint64_t tenus_ = 0;
  std::uint64_t reste_ = 0;  // bytes the files begun and not closed have still to write
  std::size_t ouverts_ = 0;  // files begun and not closed
  bool arret_ = false;
  std::condition_variable pour_verificateurs_;
  std::optional<PanneEcriture> echec_;        // the one of the lowest rank so far
  std::vector<std::unique_ptr<Voie>> voies_;  // none: every step in place
  // None: each file is read back whole once closed, on its writing thread.
  std::vector<std::unique_ptr<Verificateur>> verificateurs_;
  std::condition_variable pour_videurs_;
  std::deque<Travail> a_vider_;  // ends of files, for the flush threads
  // None: each file is flushed on its writing thread.
  std::vector<std::jthread> videurs_;
};

struct EcritureEnFond::Etat::Poste {
  FichierEcriture fichier;
  std::filesystem::path temporaire;
  std::string chemin;
  std::string sha256;
  Voie* voie = nullptr;
  Verificateur* verificateur = nullptr;
  // Guarded by the lock: what the writing thread has done, for the checker.
  std::uint64_t ecrits = 0;
  std::uint64_t reserve = 0;  // its part of reste_
  bool ferme = false;         // closed, and its check is the step of rank `rang_fin`
  bool abandon = false;       // not to be checked
  std::uint64_t rang_fin = 0;
};

// One thread and the steps given to it, in order. Its load counts the bytes
// still to be written, so that a new file goes where the least work waits.
struct EcritureEnFond::Etat::Voie {
  std::condition_variable pour_fil;
  std::deque<Travail> file;
  std::uint64_t charge = 0;
  std::jthread fil;
};

// One thread reading back the files given to it, one after the other, each
// as far as it is written.
struct EcritureEnFond::Etat::Verificateur {
  std::deque<std::shared_ptr<Poste>> postes;
  std::jthread fil;
};

EcritureEnFond::Etat::Etat(SuiviProgression& suivi, std::string_view etape, int fils)
    : suivi_(suivi), etape_(etape) {
  try {
    for (int i = 0; i < fils; ++i) {
      voies_.push_back(std::make_unique<Voie>());
      Voie& voie = *voies_.back();
      voie.fil = std::jthread([this, &voie] { boucler(voie); });
    }
    for (int i = 0; i < fils && !voies_.empty(); ++i) {
      verificateurs_.push_back(std::make_unique<Verificateur>());
      Verificateur& v = *verificateurs_.back();
      v.fil = std::jthread([this, &v] { verifier(v); });
    }
    for (int i = 0; i < FILS_VIDAGE && !voies_.empty(); ++i) videurs_.emplace_back([this] { vider(); });
  } catch (const std::system_error&) {
    // Fewer threads; with none every step is done in place.
    if (!voies_.empty() && !voies_.back()->fil.joinable()) voies_.pop_back();
    if (!verificateurs_.empty() && !verificateurs_.back()->fil.joinable()) verificateurs_.pop_back();
  }
}

EcritureEnFond::Etat::~Etat() {
  attendre();
  {
    std::lock_guard garde(verrou_);
    arret_ = true;
  }
  for (const auto& voie : voies_) voie->pour_fil.notify_one();
  pour_verificateurs_.notify_all();
  pour_videurs_.notify_all();
  voies_.clear();
  verificateurs_.clear();
  videurs_.clear();
}

bool EcritureEnFond::Etat::fait_avant(std::uint64_t rang) const {
  return en_cours_.empty() || *en_cours_.begin() >= rang;
}

bool EcritureEnFond::Etat::peut_passer(std::uint64_t rang) const {
  return fait_avant(rang) && (!echec_ || rang < echec_->rang);
}

void EcritureEnFond::Etat::conclure(std::uint64_t rang, std::optional<PanneEcriture> panne) {
  {
    std::lock_guard garde(verrou_);
    en_cours_.erase(rang);
    if (panne && (!echec_ || rang < echec_->rang)) {
      panne->rang = rang;
      echec_ = std::move(panne);
    }
  }
  pour_ecrivain_.notify_all();
  emettre();
}

void EcritureEnFond::Etat::emettre() {
  std::unique_lock garde(verrou_);
  if (emission_) return;  // the thread passing reports will see this change too
  emission_ = true;
  while (!rapports_.empty() && peut_passer(rapports_.front().rang)) {
    const Rapport r = rapports_.front();
    rapports_.pop_front();
    garde.unlock();
    signaler_progression(suivi_, etape_, r.fait, r.total, false);
    garde.lock();
  }
  emission_ = false;
  garde.unlock();
  pour_ecrivain_.notify_all();
}

void EcritureEnFond::Etat::executer(Travail& travail, bool sauter) {
  Poste& poste = *travail.poste;
  if (!travail.fin) {
    std::optional<PanneEcriture> panne;
    if (!sauter) {
      if (const std::error_code e = poste.fichier.ecrire(std::as_bytes(std::span(travail.octets)))) {
        panne = PanneEcriture{e, std::nullopt};
      } else {
        // Sent to the disk while the rest of the rebuild goes on, so that
        // the file's flush at its end finds little to wait for. Only this
        // thread changes `ecrits`.
        poste.fichier.commencer_ecriture_disque(poste.ecrits, travail.octets.size());
      }
    }
    {
      std::lock_guard garde(verrou_);
      if (!sauter && !panne) {
        poste.ecrits += travail.octets.size();
        const std::uint64_t fait = std::min<std::uint64_t>(travail.octets.size(), poste.reserve);
        poste.reserve -= fait;
        reste_ -= fait;
      }
      if (poste.voie != nullptr) poste.voie->charge -= travail.octets.size();
      tenus_ -= travail.octets.size();
    }
    pour_verificateurs_.notify_all();
    conclure(travail.rang, std::move(panne));
    return;
  }
  // On the disk before the swap deletes the old file: a power cut after it
  // must find the new bytes. Closed even after a failure, so that no handle
  // outlives the rebuild.
  std::error_code e = sauter ? std::error_code() : poste.fichier.synchroniser();
  if (const std::error_code fermeture = poste.fichier.fermer(); !e) e = fermeture;
  {
    std::lock_guard garde(verrou_);
    reste_ -= poste.reserve;
    poste.reserve = 0;
    --ouverts_;
  }
  if (sauter || e || poste.verificateur == nullptr) {
    {
      std::lock_guard garde(verrou_);
      poste.abandon = true;
    }
    pour_verificateurs_.notify_all();
    std::optional<PanneEcriture> panne;
    if (!sauter) {
      if (e) {
        panne = PanneEcriture{e, std::nullopt};
      } else if (calculer_empreinte_fichier(poste.temporaire, {}) != poste.sha256) {
        // No checker: read back whole, here. A file that can't be read is
        // not the file written.
        panne = PanneEcriture{{}, poste.chemin};
      }
    }
    conclure(travail.rang, std::move(panne));
    return;
  }
  {
    std::lock_guard garde(verrou_);
    poste.ferme = true;
    poste.rang_fin = travail.rang;
  }
  pour_verificateurs_.notify_all();
}

void EcritureEnFond::Etat::verifier(Verificateur& verificateur) {
  std::unique_lock garde(verrou_);
  for (;;) {
    pour_verificateurs_.wait(garde, [&] { return arret_ || !verificateur.postes.empty(); });
    if (arret_) return;
    const std::shared_ptr<Poste> poste = verificateur.postes.front();
    std::optional<Relecture> relecture;
    std::uint64_t lus = 0;
    for (;;) {
      pour_verificateurs_.wait(
          garde, [&] { return arret_ || poste->abandon || poste->ferme || poste->ecrits > lus; });
      if (arret_) return;
      if (poste->abandon) break;
      if (poste->ecrits > lus) {
        const std::uint64_t n = poste->ecrits - lus;
        garde.unlock();
        if (!relecture) relecture.emplace(poste->temporaire);
        relecture->avancer(n);
        garde.lock();
        lus += n;
        continue;
      }
      // Closed, and read as far as it was written.
      const std::uint64_t rang = poste->rang_fin;
      garde.unlock();
      if (!relecture) relecture.emplace(poste->temporaire);
      // A file that can't be read back is not the file written.
      const bool bon = relecture->empreinte() == poste->sha256;
      relecture.reset();
      conclure(rang, bon ? std::nullopt : std::optional(PanneEcriture{{}, poste->chemin}));
      garde.lock();
      break;
    }
    verificateur.postes.pop_front();
  }
}

void EcritureEnFond::Etat::boucler(Voie& voie) {
  std::unique_lock garde(verrou_);
  for (;;) {
    voie.pour_fil.wait(garde, [&] { return arret_ || !voie.file.empty(); });
    if (voie.file.empty()) return;
    Travail travail = std::move(voie.file.front());
    voie.file.pop_front();
    // A step after a known failure is not begun, but its file is closed.
    const bool sauter = echec_ && echec_->rang < travail.rang;
    if (travail.fin && !sauter && !videurs_.empty() && a_vider_.size() < EN_ATTENTE_DE_VIDAGE) {
      a_vider_.push_back(std::move(travail));
      garde.unlock();
      pour_videurs_.notify_one();
      travail = Travail{};
      garde.lock();
      continue;
    }
    garde.unlock();
    executer(travail, sauter);
    travail = Travail{};
    garde.lock();
  }
}

void EcritureEnFond::Etat::vider() {
  std::unique_lock garde(verrou_);
  for (;;) {
    pour_videurs_.wait(garde, [&] { return arret_ || !a_vider_.empty(); });
    if (a_vider_.empty()) return;
    Travail travail = std::move(a_vider_.front());
    a_vider_.pop_front();
    garde.unlock();
    executer(travail, false);
    travail = Travail{};
    garde.lock();
  }
}

void EcritureEnFond::Etat::confier(Travail travail) {
  travail.rang = rang_suivant_++;
  Voie* voie = travail.poste->voie;
  std::unique_lock garde(verrou_);
  en_cours_.insert(travail.rang);
  if (voie == nullptr) {
    const bool sauter = echec_.has_value();
    garde.unlock();
    executer(travail, sauter);
    return;
  }
  voie->file.push_back(std::move(travail));
  garde.unlock();
  voie->pour_fil.notify_one();
}

void EcritureEnFond::Etat::commencer(FichierEcriture fichier, std::filesystem::path temporaire,
                                     std::string chemin, std::string sha256, std::uint64_t taille) {
  courant_ = std::make_shared<Poste>(Poste{.fichier = std::move(fichier),
                                           .temporaire = std::move(temporaire),
                                           .chemin = std::move(chemin),
                                           .sha256 = std::move(sha256),
                                           .reserve = taille});
  std::lock_guard garde(verrou_);
  reste_ = somme_bornee(reste_, taille);
  ++ouverts_;
  for (const auto& voie : voies_)
    if (courant_->voie == nullptr || voie->charge < courant_->voie->charge) courant_->voie = voie.get();
  Verificateur* choisi = nullptr;
  for (const auto& v : verificateurs_)
    if (choisi == nullptr || v->postes.size() < choisi->postes.size()) choisi = v.get();
  if (choisi != nullptr && courant_->voie != nullptr) {
    courant_->verificateur = choisi;
    choisi->postes.push_back(courant_);
  }
}

bool EcritureEnFond::Etat::a_la_place(const std::filesystem::path& dossier, std::uint64_t taille) {
  std::uint64_t besoin = 0;
  {
    std::lock_guard garde(verrou_);
    if (ouverts_ == 0) return true;
    besoin = somme_bornee(somme_bornee(reste_, taille), (ouverts_ + 1) * MARGE_PAR_FICHIER);
  }
  const auto libre = espace_libre(dossier);
  return !libre || *libre >= besoin;
}

void EcritureEnFond::Etat::attendre_un_fichier_ferme() {
  std::unique_lock garde(verrou_);
  // Every file begun has been ended by the writer, so each one closes,
  // failure or not, and tells the writer through its step's end.
  pour_ecrivain_.wait(garde, [this] { return ouverts_ < FICHIERS_OUVERTS; });
}

void EcritureEnFond::Etat::ajouter(std::string octets) {
  {
    std::unique_lock garde(verrou_);
    pour_ecrivain_.wait(garde,
                        [&] { return tenus_ == 0 || somme_bornee(tenus_, octets.size()) <= plafond_; });
    tenus_ += octets.size();
    if (courant_->voie != nullptr) courant_->voie->charge += octets.size();
  }
  confier(Travail{0, courant_, std::move(octets), false});
}

void EcritureEnFond::Etat::terminer() { confier(Travail{0, std::move(courant_), {}, true}); }

void EcritureEnFond::Etat::signaler(std::uint64_t fait, std::uint64_t total) {
  {
    std::lock_guard garde(verrou_);
    rapports_.push_back({rang_suivant_++, fait, total});
  }
  emettre();
}

std::optional<PanneEcriture> EcritureEnFond::Etat::panne() {
  std::lock_guard garde(verrou_);
  if (echec_ && !fait_avant(echec_->rang)) return std::nullopt;
  return echec_;
}

std::optional<PanneEcriture> EcritureEnFond::Etat::attendre() {
  std::unique_lock garde(verrou_);
  pour_ecrivain_.wait(garde, [this] {
    return en_cours_.empty() && !emission_ && (rapports_.empty() || !peut_passer(rapports_.front().rang));
  });
  return echec_;
}

EcritureEnFond::EcritureEnFond(SuiviProgression& suivi, std::string_view etape, int fils)
    : etat_(std::make_unique<Etat>(suivi, etape, fils)) {}

EcritureEnFond::~EcritureEnFond() = default;

void EcritureEnFond::commencer(FichierEcriture fichier, std::filesystem::path temporaire, std::string chemin,
                               std::string sha256, std::uint64_t taille) {
  etat_->commencer(std::move(fichier), std::move(temporaire), std::move(chemin), std::move(sha256), taille);
}

bool EcritureEnFond::a_la_place(const std::filesystem::path& dossier, std::uint64_t taille) {
  return etat_->a_la_place(dossier, taille);
}

void EcritureEnFond::attendre_un_fichier_ferme() { etat_->attendre_un_fichier_ferme(); }

void EcritureEnFond::ajouter(std::string octets) { etat_->ajouter(std::move(octets)); }

void EcritureEnFond::terminer() { etat_->terminer(); }

void EcritureEnFond::signaler(std::uint64_t fait, std::uint64_t total) { etat_->signaler(fait, total); }

std::uint64_t EcritureEnFond::rang_suivant() const { return etat_->rang_suivant(); }

std::optional<PanneEcriture> EcritureEnFond::panne() { return etat_->panne(); }

std::optional<PanneEcriture> EcritureEnFond::attendre() { return etat_->attendre(); }

}  // namespace lanceur
