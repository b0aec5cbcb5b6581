#include "installation/ecriture_en_fond.h"

#include <span>
#include <utility>

#include "main/services/empreinte.h"

namespace lanceur {

EcritureEnFond::EcritureEnFond(SuiviProgression& suivi, std::string_view etape)
    : suivi_(suivi), etape_(etape) {
  // Left uninitialised: every byte written is copied in first.
  for (int i = 0; i < 2; ++i) libres_.push_back(std::make_unique_for_overwrite<std::byte[]>(TAILLE_BLOC));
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
  if (sauter) return;
  if (travail.fichier == nullptr) {
    signaler_progression(suivi_, etape_, travail.fait, travail.total, false);
  } else if (travail.taille > 0) {
    const std::error_code e =
        travail.fichier->ecrire(std::span<const std::byte>(travail.tampon.get(), travail.taille));
    if (e) {
      std::lock_guard garde(verrou_);
      erreur_ = e;
    }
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
    const bool sauter = static_cast<bool>(erreur_);
    garde.unlock();
    executer(travail, sauter);
    garde.lock();
    if (travail.tampon) libres_.push_back(std::move(travail.tampon));
    occupe_ = false;
    pour_ecrivain_.notify_one();
  }
}

EcritureEnFond::Tampon EcritureEnFond::prendre() {
  std::unique_lock garde(verrou_);
  pour_ecrivain_.wait(garde, [this] { return !libres_.empty(); });
  Tampon t = std::move(libres_.back());
  libres_.pop_back();
  return t;
}

void EcritureEnFond::confier(FichierEcriture& fichier, Tampon tampon, std::size_t taille) {
  Travail travail{&fichier, std::move(tampon), taille, 0, 0};
  if (!fil_.joinable()) {
    executer(travail, static_cast<bool>(erreur_));
    libres_.push_back(std::move(travail.tampon));
    return;
  }
  {
    std::lock_guard garde(verrou_);
    file_.push_back(std::move(travail));
  }
  pour_fil_.notify_one();
}

void EcritureEnFond::signaler(std::uint64_t fait, std::uint64_t total) {
  Travail travail{nullptr, nullptr, 0, fait, total};
  if (!fil_.joinable()) {
    executer(travail, static_cast<bool>(erreur_));
    return;
  }
  {
    std::lock_guard garde(verrou_);
    file_.push_back(std::move(travail));
  }
  pour_fil_.notify_one();
}

std::error_code EcritureEnFond::erreur() {
  std::lock_guard garde(verrou_);
  return erreur_;
}

std::error_code EcritureEnFond::attendre() {
  std::unique_lock garde(verrou_);
  pour_ecrivain_.wait(garde, [this] { return file_.empty() && !occupe_; });
  return erreur_;
}

}  // namespace lanceur
