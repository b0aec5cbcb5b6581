#include "installation/ecriture_en_fond.h"

#include <span>
#include <utility>

#include "main/services/somme_bornee.h"

namespace lanceur {

struct EcritureEnFond::Poste {
  FichierEcriture fichier;
  std::string chemin;
  std::string sha256;
  std::shared_ptr<EmpreintesEnFond::Calcul> calcul;
};

EcritureEnFond::EcritureEnFond(SuiviProgression& suivi, std::string_view etape, int fils,
                               std::uint64_t plafond)
    : suivi_(suivi), etape_(etape), plafond_(plafond), empreintes_(fils) {
  if (fils <= 0) return;
  try {
    fil_ = std::jthread([this] { boucler(); });
  } catch (const std::system_error&) {
  }
}

EcritureEnFond::~EcritureEnFond() {
  attendre();
  {
    std::lock_guard garde(verrou_);
    arret_ = true;
  }
  pour_fil_.notify_one();
}

void EcritureEnFond::executer(Travail& travail, bool sauter) {
  std::optional<PanneEcriture> panne;
  switch (travail.genre) {
    case Travail::Genre::Ecrire:
      if (sauter) break;
      if (const std::error_code e = travail.poste->fichier.ecrire(std::as_bytes(std::span(*travail.octets))))
        panne = PanneEcriture{e, std::nullopt};
      break;
    case Travail::Genre::Terminer: {
      // Closed even after a failure, so that no handle outlives the rebuild.
      const std::error_code e = travail.poste->fichier.fermer();
      if (sauter) break;
      if (e) {
        panne = PanneEcriture{e, std::nullopt};
      } else if (empreintes_.attendre(*travail.poste->calcul) != travail.poste->sha256) {
        panne = PanneEcriture{{}, travail.poste->chemin};
      }
      break;
    }
    case Travail::Genre::Signaler:
      if (!sauter) signaler_progression(suivi_, etape_, travail.fait, travail.total, false);
      break;
  }
  if (panne) {
    std::lock_guard garde(verrou_);
    if (!panne_) panne_ = std::move(panne);
  }
}

void EcritureEnFond::boucler() {
  std::unique_lock garde(verrou_);
  for (;;) {
    pour_fil_.wait(garde, [this] { return arret_ || !file_.empty(); });
    if (file_.empty()) return;
    Travail travail = std::move(file_.front());
    file_.pop_front();
    occupe_ = true;
    const bool sauter = panne_.has_value();
    garde.unlock();
    executer(travail, sauter);
    // Released unlocked: giving the bytes back takes the lock.
    travail.octets.reset();
    travail.poste.reset();
    garde.lock();
    occupe_ = false;
    pour_ecrivain_.notify_all();
  }
}

void EcritureEnFond::confier(Travail travail) {
  if (!fil_.joinable()) {
    executer(travail, panne().has_value());
    return;
  }
  {
    std::lock_guard garde(verrou_);
    file_.push_back(std::move(travail));
  }
  pour_fil_.notify_one();
}

void EcritureEnFond::rendre(std::uint64_t octets) {
  {
    std::lock_guard garde(verrou_);
    tenus_ -= octets;
  }
  pour_ecrivain_.notify_all();
}

void EcritureEnFond::commencer(FichierEcriture fichier, std::string chemin, std::string sha256) {
  courant_ = std::make_shared<Poste>(
      Poste{std::move(fichier), std::move(chemin), std::move(sha256), empreintes_.commencer()});
}

void EcritureEnFond::ajouter(std::string octets) {
  const std::uint64_t n = octets.size();
  auto possedes = std::make_unique<const std::string>(std::move(octets));
  {
    std::unique_lock garde(verrou_);
    pour_ecrivain_.wait(garde, [&] { return tenus_ == 0 || somme_bornee(tenus_, n) <= plafond_; });
    tenus_ += n;
  }
  // Should the share itself fail to be made, its deleter still runs.
  EmpreintesEnFond::Octets partages(possedes.release(), [this, n](const std::string* s) {
    delete s;
    rendre(n);
  });
  empreintes_.ajouter(courant_->calcul, partages);
  confier(Travail{Travail::Genre::Ecrire, courant_, std::move(partages)});
}

void EcritureEnFond::terminer() {
  empreintes_.terminer(courant_->calcul);
  confier(Travail{Travail::Genre::Terminer, std::move(courant_), nullptr});
}

void EcritureEnFond::signaler(std::uint64_t fait, std::uint64_t total) {
  confier(Travail{Travail::Genre::Signaler, nullptr, nullptr, fait, total});
}

std::optional<PanneEcriture> EcritureEnFond::panne() {
  std::lock_guard garde(verrou_);
  return panne_;
}

std::optional<PanneEcriture> EcritureEnFond::attendre() {
  std::unique_lock garde(verrou_);
  pour_ecrivain_.wait(garde, [this] { return file_.empty() && !occupe_; });
  return panne_;
}

}  // namespace lanceur
