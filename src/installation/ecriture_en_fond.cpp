#include "installation/ecriture_en_fond.h"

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
  std::uint64_t octets = 0;  // added so far
};

// One thread and the steps given to it, in order. Its load counts the bytes
// still to be written or read back, so that a new file goes where the least
// work waits.
struct EcritureEnFond::Voie {
  std::condition_variable pour_fil;
  std::deque<Travail> file;
  std::uint64_t charge = 0;
  std::jthread fil;
};

EcritureEnFond::EcritureEnFond(SuiviProgression& suivi, std::string_view etape, int fils,
                               std::uint64_t plafond)
    : suivi_(suivi), etape_(etape), plafond_(plafond) {
  try {
    for (int i = 0; i < fils; ++i) {
      voies_.push_back(std::make_unique<Voie>());
      Voie& voie = *voies_.back();
      voie.fil = std::jthread([this, &voie] { boucler(voie); });
    }
  } catch (const std::system_error&) {
    // Fewer threads; with none every step is done in place.
    if (!voies_.empty() && !voies_.back()->fil.joinable()) voies_.pop_back();
  }
}

EcritureEnFond::~EcritureEnFond() {
  attendre();
  {
    std::lock_guard garde(verrou_);
    arret_ = true;
  }
  for (const auto& voie : voies_) voie->pour_fil.notify_one();
  voies_.clear();
}

bool EcritureEnFond::fait_avant(std::uint64_t rang) const {
  return en_cours_.empty() || *en_cours_.begin() >= rang;
}

bool EcritureEnFond::peut_passer(std::uint64_t rang) const {
  return fait_avant(rang) && (!echec_ || rang < echec_->rang);
}

std::optional<PanneEcriture> EcritureEnFond::executer(Travail& travail) {
  Poste& poste = *travail.poste;
  if (!travail.fin) {
    if (const std::error_code e = poste.fichier.ecrire(std::as_bytes(std::span(travail.octets))))
      return PanneEcriture{e, std::nullopt};
    return std::nullopt;
  }
  if (const std::error_code e = poste.fichier.fermer()) return PanneEcriture{e, std::nullopt};
  // What the file holds once closed, read back: a file that can't be read
  // is not the file written.
  if (calculer_empreinte_fichier(poste.temporaire, {}) != poste.sha256)
    return PanneEcriture{{}, std::move(poste.chemin)};
  return std::nullopt;
}

void EcritureEnFond::conclure(const Travail& travail, std::optional<PanneEcriture> panne) {
  en_cours_.erase(travail.rang);
  if (panne && (!echec_ || travail.rang < echec_->rang)) {
    panne->rang = travail.rang;
    echec_ = Echec{travail.rang, std::move(*panne)};
  }
  if (Voie* voie = travail.poste->voie) {
    // A file's bytes stay in its thread's load until it has been read back.
    if (travail.fin) voie->charge -= travail.poste->octets;
  }
  tenus_ -= travail.octets.size();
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
    std::optional<PanneEcriture> panne;
    if (!sauter) {
      panne = executer(travail);
    } else if (travail.fin) {
      (void)travail.poste->fichier.fermer();
    }
    garde.lock();
    conclure(travail, std::move(panne));
    garde.unlock();
    travail = Travail{};
    pour_ecrivain_.notify_all();
    emettre();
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
    std::optional<PanneEcriture> panne;
    if (!sauter) {
      panne = executer(travail);
    } else if (travail.fin) {
      (void)travail.poste->fichier.fermer();
    }
    garde.lock();
    conclure(travail, std::move(panne));
    return;
  }
  voie->file.push_back(std::move(travail));
  garde.unlock();
  voie->pour_fil.notify_one();
}

void EcritureEnFond::commencer(FichierEcriture fichier, std::filesystem::path temporaire, std::string chemin,
                               std::string sha256) {
  Voie* choisie = nullptr;
  {
    std::lock_guard garde(verrou_);
    for (const auto& voie : voies_)
      if (choisie == nullptr || voie->charge < choisie->charge) choisie = voie.get();
  }
  courant_ = std::make_shared<Poste>(
      Poste{std::move(fichier), std::move(temporaire), std::move(chemin), std::move(sha256), choisie, 0});
}

void EcritureEnFond::ajouter(std::string octets) {
  const std::uint64_t n = octets.size();
  {
    std::unique_lock garde(verrou_);
    pour_ecrivain_.wait(garde, [&] { return tenus_ == 0 || somme_bornee(tenus_, n) <= plafond_; });
    tenus_ += n;
    if (courant_->voie != nullptr) courant_->voie->charge += n;
  }
  courant_->octets += n;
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
  if (!echec_ || !fait_avant(echec_->rang)) return std::nullopt;
  return echec_->panne;
}

std::optional<PanneEcriture> EcritureEnFond::attendre() {
  std::unique_lock garde(verrou_);
  pour_ecrivain_.wait(garde, [this] {
    return en_cours_.empty() && !emission_ && (rapports_.empty() || !peut_passer(rapports_.front().rang));
  });
  if (!echec_) return std::nullopt;
  return echec_->panne;
}

}  // namespace lanceur
