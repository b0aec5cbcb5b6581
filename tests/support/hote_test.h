// A window application without a window, for the command and launch tests:
// the shared states are real, the resolver points at a test folder, and the
// window's side (events, minimise, folder picker, exit request) is recorded
// so the tests can look at it. Answers come back through RepondeurTest.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fenetre/resolveur_chemins.h"
#include "main/hote/hote.h"

namespace lanceur::test {

class ResolveurTest : public ResolveurChemins {
 public:
  Resultat<std::filesystem::path> dossier_donnees_application() const override {
    const std::lock_guard verrou(verrou_);
    if (panne_) throw std::runtime_error(*panne_);
    return donnees_;
  }
  // From now on the resolver throws with that message: a body that ends
  // abnormally.
  void tomber_en_panne(std::string message) {
    const std::lock_guard verrou(verrou_);
    panne_ = std::move(message);
  }
  void regler(Resultat<std::filesystem::path> donnees) {
    const std::lock_guard verrou(verrou_);
    donnees_ = std::move(donnees);
    panne_.reset();
  }

 private:
  mutable std::mutex verrou_;
  Resultat<std::filesystem::path> donnees_ = echec("unknown path");
  std::optional<std::string> panne_;
};

class FenetreTest : public FenetreHote {
 public:
  bool minimiser() override {
    ++minimisations;
    return true;
  }
  std::atomic<int> minimisations{0};
};

class HoteTest : public Hote {
 public:
  using Horloge = std::chrono::steady_clock;

  explicit HoteTest(std::optional<std::filesystem::path> donnees = std::nullopt) {
    if (donnees) resolveur_.regler(*donnees);
  }

  std::atomic<bool>& en_cours() override { return en_cours_; }
  JeuLance& jeu_lance() override { return jeu_; }
  Resultat<std::filesystem::path> dossier_donnees_application() const override {
    return resolveur_.dossier_donnees_application();
  }
  ResolveurTest& resolveur_test() { return resolveur_; }

  bool emettre(std::string_view evenement, const std::string& charge) override {
    const std::lock_guard verrou(verrou_);
    evenements.emplace_back(std::string(evenement), charge);
    return true;
  }

  std::shared_ptr<FenetreHote> fenetre(std::string_view etiquette) override {
    if (etiquette != "main") return nullptr;
    return principale;
  }

  // Records the request, then waits until `liberer_dialogue` when the test
  // asked for a blocking dialog, and gives `choix_dossier`.
  std::optional<std::filesystem::path> choisir_dossier(const DemandeChoixDossier& demande) override {
    std::unique_lock verrou(verrou_);
    demandes.push_back(demande);
    changement_.notify_all();
    changement_.wait(verrou, [this] { return !dialogue_bloque; });
    return choix_dossier;
  }
  void liberer_dialogue() {
    const std::lock_guard verrou(verrou_);
    dialogue_bloque = false;
    changement_.notify_all();
  }
  bool attendre_demande(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    std::unique_lock verrou(verrou_);
    return changement_.wait_for(verrou, limite, [this] { return !demandes.empty(); });
  }

  bool demander_sortie(int code) override {
    const std::lock_guard verrou(verrou_);
    sorties.emplace_back(code, Horloge::now());
    changement_.notify_all();
    return sortie_acceptee;
  }
  void nettoyer_avant_sortie() override {
    ++nettoyages;
    if (!message_nettoyage.empty()) std::fputs(message_nettoyage.c_str(), stderr);
  }
  bool attendre_sortie(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    std::unique_lock verrou(verrou_);
    return changement_.wait_for(verrou, limite, [this] { return !sorties.empty(); });
  }

  std::vector<std::pair<std::string, std::string>> evenements_recus() {
    const std::lock_guard verrou(verrou_);
    return evenements;
  }

  std::shared_ptr<FenetreTest> principale = std::make_shared<FenetreTest>();
  std::mutex verrou_;
  std::vector<std::pair<std::string, std::string>> evenements;
  std::vector<DemandeChoixDossier> demandes;
  std::optional<std::filesystem::path> choix_dossier;
  bool dialogue_bloque = false;
  std::vector<std::pair<int, Horloge::time_point>> sorties;
  std::atomic<int> nettoyages{0};
  bool sortie_acceptee = true;    // false: the event loop has already ended
  std::string message_nettoyage;  // written to standard error by the clean-up

 private:
  std::condition_variable changement_;
  std::atomic<bool> en_cours_{false};
  JeuLance jeu_;
  ResolveurTest resolveur_;
};

}  // namespace lanceur::test
