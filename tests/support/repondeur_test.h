// Sending a command as the window shell would, and waiting for its answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "main/invocation.h"
#include "main/repartiteur.h"

namespace lanceur::test {

// The one answer of an invocation, filled from whatever thread answers.
class Reponse {
 public:
  void remplir(bool succes, std::string texte) {
    const std::lock_guard verrou(verrou_);
    ++nombre_;
    succes_ = succes;
    texte_ = std::move(texte);
    changement_.notify_all();
  }
  bool attendre(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    std::unique_lock verrou(verrou_);
    return changement_.wait_for(verrou, limite, [this] { return nombre_ > 0; });
  }
  bool arrivee() {
    const std::lock_guard verrou(verrou_);
    return nombre_ > 0;
  }
  int nombre() {
    const std::lock_guard verrou(verrou_);
    return nombre_;
  }
  // "ok <json>" or "erreur <text>", after waiting for it; "none" when it doesn't come.
  std::string texte(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    if (!attendre(limite)) return "none";
    const std::lock_guard verrou(verrou_);
    return (succes_ ? "ok " : "erreur ") + texte_;
  }

 private:
  std::mutex verrou_;
  std::condition_variable changement_;
  int nombre_ = 0;
  bool succes_ = false;
  std::string texte_;
};

class RepondeurTest : public RepondeurCommande {
 public:
  explicit RepondeurTest(std::shared_ptr<Reponse> reponse) : reponse_(std::move(reponse)) {}
  void reussir(std::string json) override { reponse_->remplir(true, std::move(json)); }
  void echouer(std::string texte) override { reponse_->remplir(false, std::move(texte)); }

 private:
  std::shared_ptr<Reponse> reponse_;
};

// Hands the invocation to the dispatcher; an unknown name is rejected the way
// the shell does it.
inline std::shared_ptr<Reponse> envoyer(const Poignee& application, std::string nom,
                                        std::string arguments = "{}") {
  auto reponse = std::make_shared<Reponse>();
  AppelCommande invocation{nom, std::move(arguments), std::make_unique<RepondeurTest>(reponse), application};
  if (!repartir_commande(invocation)) invocation.repondeur->echouer(texte_commande_introuvable(nom));
  return reponse;
}

}  // namespace lanceur::test
