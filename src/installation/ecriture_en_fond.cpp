#include "installation/ecriture_en_fond.h"

#include <algorithm>
#include <expected>
#include <span>
#include <utility>

#include "main/services/empreinte.h"
#include "main/services/somme_bornee.h"

namespace lanceur {

struct EcritureEnFond::Poste {
  FichierEcriture fichier;
  std::filesystem::path temporaire;
  std::string chemin;
  std::string sha256;
  Voie* voie = nullptr;
  Verificateur* verificateur = nullptr;
  // Guarded by the lock: what the writing thread has done, for the checker.
  std::uint64_t ecrits = 0;
  bool ferme = false;    // closed, and its check is the step of rank `rang_fin`
  bool abandon = false;  // not to be checked
  std::uint64_t rang_fin = 0;
};

// One thread and the steps given to it, in order. Its load counts the bytes
// still to be written, so that a new file goes where the least work waits.
struct EcritureEnFond::Voie {
  std::condition_variable pour_fil;
  std::deque<Travail> file;
  std::uint64_t charge = 0;
  std::jthread fil;
};

// One thread reading back the files given to it, one after the other, each
// as far as it is written.
struct EcritureEnFond::Verificateur {
  std::deque<std::shared_ptr<Poste>> postes;
  std::jthread fil;
};

namespace {

// A file's bytes read back in the order written, and their digest.
class Relecture {
 public:
  explicit Relecture(const std::filesystem::path& chemin) : fichier_(FichierLecture::ouvrir(chemin)) {}

  // Reads and hashes the next `n` bytes; once the file fails to give them,
  // nothing more is read.
  void avancer(std::uint64_t n) {
    if (!fichier_) return;
    while (n > 0) {
      const auto lus = fichier_->lire(std::span(tampon_.get(), std::min<std::uint64_t>(n, TAILLE_BLOC)));
      if (!lus || *lus == 0) {
        fichier_ = std::unexpected(std::make_error_code(std::errc::io_error));
        return;
      }
      calcul_.ajouter(std::span<const std::byte>(tampon_.get(), *lus));
      n -= *lus;
    }
  }
  // The digest text of everything read; nothing when a read failed.
  std::optional<std::string> empreinte() {
    if (!fichier_) return std::nullopt;
    return hexa_sha256(calcul_.terminer());
  }

 private:
  std::expected<FichierLecture, std::error_code> fichier_;
  // Left uninitialised: every byte hashed is read into it first.
  std::unique_ptr<std::byte[]> tampon_ = std::make_unique_for_overwrite<std::byte[]>(TAILLE_BLOC);
  CalculSha256 calcul_;
};

}  // namespace

EcritureEnFond::EcritureEnFond(SuiviProgression& suivi, std::string_view etape, int fils,
                               std::uint64_t plafond)
    : suivi_(suivi), etape_(etape), plafond_(plafond) {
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
  } catch (const std::system_error&) {
    // Fewer threads; with none every step is done in place.
    if (!voies_.empty() && !voies_.back()->fil.joinable()) voies_.pop_back();
    if (!verificateurs_.empty() && !verificateurs_.back()->fil.joinable()) verificateurs_.pop_back();
  }
}

EcritureEnFond::~EcritureEnFond() {
  attendre();
  {
    std::lock_guard garde(verrou_);
    arret_ = true;
  }
  for (const auto& voie : voies_) voie->pour_fil.notify_one();
  pour_verificateurs_.notify_all();
  voies_.clear();
  verificateurs_.clear();
}

bool EcritureEnFond::fait_avant(std::uint64_t rang) const {
  return en_cours_.empty() || *en_cours_.begin() >= rang;
}

bool EcritureEnFond::peut_passer(std::uint64_t rang) const {
  return fait_avant(rang) && (!echec_ || rang < echec_->rang);
}

void EcritureEnFond::conclure(std::uint64_t rang, std::optional<PanneEcriture> panne) {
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

void EcritureEnFond::emettre() {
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

void EcritureEnFond::executer(Travail& travail, bool sauter) {
  Poste& poste = *travail.poste;
  if (!travail.fin) {
    std::optional<PanneEcriture> panne;
    if (!sauter) {
      if (const std::error_code e = poste.fichier.ecrire(std::as_bytes(std::span(travail.octets))))
        panne = PanneEcriture{e, std::nullopt};
    }
    {
      std::lock_guard garde(verrou_);
      if (!sauter && !panne) poste.ecrits += travail.octets.size();
      if (poste.voie != nullptr) poste.voie->charge -= travail.octets.size();
      tenus_ -= travail.octets.size();
    }
    pour_verificateurs_.notify_all();
    conclure(travail.rang, std::move(panne));
    return;
  }
  // Closed even after a failure, so that no handle outlives the rebuild.
  const std::error_code e = poste.fichier.fermer();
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

void EcritureEnFond::verifier(Verificateur& verificateur) {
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

void EcritureEnFond::boucler(Voie& voie) {
  std::unique_lock garde(verrou_);
  for (;;) {
    voie.pour_fil.wait(garde, [&] { return arret_ || !voie.file.empty(); });
    if (voie.file.empty()) return;
    Travail travail = std::move(voie.file.front());
    voie.file.pop_front();
    // A step after a known failure is not begun, but its file is closed.
    const bool sauter = echec_ && echec_->rang < travail.rang;
    garde.unlock();
    executer(travail, sauter);
    travail = Travail{};
    garde.lock();
  }
}

void EcritureEnFond::confier(Travail travail) {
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

void EcritureEnFond::commencer(FichierEcriture fichier, std::filesystem::path temporaire, std::string chemin,
                               std::string sha256) {
  courant_ = std::make_shared<Poste>(Poste{.fichier = std::move(fichier),
                                           .temporaire = std::move(temporaire),
                                           .chemin = std::move(chemin),
                                           .sha256 = std::move(sha256)});
  std::lock_guard garde(verrou_);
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

void EcritureEnFond::ajouter(std::string octets) {
  {
    std::unique_lock garde(verrou_);
    pour_ecrivain_.wait(garde,
                        [&] { return tenus_ == 0 || somme_bornee(tenus_, octets.size()) <= plafond_; });
    tenus_ += octets.size();
    if (courant_->voie != nullptr) courant_->voie->charge += octets.size();
  }
  confier(Travail{0, courant_, std::move(octets), false});
}

void EcritureEnFond::terminer() { confier(Travail{0, std::move(courant_), {}, true}); }

void EcritureEnFond::signaler(std::uint64_t fait, std::uint64_t total) {
  {
    std::lock_guard garde(verrou_);
    rapports_.push_back({rang_suivant_++, fait, total});
  }
  emettre();
}

std::optional<PanneEcriture> EcritureEnFond::panne() {
  std::lock_guard garde(verrou_);
  if (echec_ && !fait_avant(echec_->rang)) return std::nullopt;
  return echec_;
}

std::optional<PanneEcriture> EcritureEnFond::attendre() {
  std::unique_lock garde(verrou_);
  pour_ecrivain_.wait(garde, [this] {
    return en_cours_.empty() && !emission_ && (rapports_.empty() || !peut_passer(rapports_.front().rang));
  });
  return echec_;
}

}  // namespace lanceur
