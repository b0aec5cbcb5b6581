// The handle through which the rest of the program reaches the running
// window application, without seeing the windowing toolkit: the shared
// state, the data-folder resolver, events to the page, the window (by label),
// the folder picker, the exit request and the clean-up before exit.
//
// Every handle and every member may be used from any thread; handles are
// cheap copies of one shared core. Requests that need the window are handed
// to the window's event loop and carried out there, in the order they were
// made. Once the event loop has ended, requests are refused or ignored and
// waiting callers are released.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fenetre/etats.h"
#include "fenetre/resolveur_chemins.h"

namespace lanceur {

class Fenetre;

// The folder the player chose, or none (cancelled, not a local path, or the
// application ended meanwhile).
using ChoixDossier = std::optional<std::filesystem::path>;

struct DemandeDossier {
  std::string titre;
  std::optional<std::filesystem::path> depart;  // none: where the system chooses
  // The label of the window that owns the picker (which then stays in front
  // of it and blocks it); none, or a window that is gone: no owner.
  std::optional<std::string> proprietaire;
  // The picker's two buttons, in the application's language ("_" marks the
  // access key); empty: the toolkit's own, in the system's language.
  std::string accepter;
  std::string annuler;
};

// What a window shell implements behind the handle. Every member is callable
// from any thread.
class NoyauApplication {
 public:
  virtual ~NoyauApplication() = default;
  virtual const EtatsPartages& etats() const = 0;
  virtual const ResolveurChemins& chemins() const = 0;
  // Sends the event to every web view; dropped when the loop has ended.
  virtual void emettre(std::string_view evenement, std::string_view charge_json) = 0;
  // Whether a web-view window with this label is open now.
  virtual bool fenetre_ouverte(std::string_view label) = 0;
  // Hands the minimise request to the loop; false when no such window or the
  // loop has ended.
  virtual bool minimiser(std::string_view label) = 0;
  // Opens the native folder picker; `rappel` is called exactly once, on the
  // window's thread, or on the ending thread with none when the loop ends first.
  virtual void choisir_dossier(DemandeDossier demande, std::function<void(ChoixDossier)> rappel) = 0;
  // False once the event loop has ended; else the loop ends with `code`.
  virtual bool demander_sortie(int code) = 0;
  // Takes no more requests and releases the callers that wait on the window.
  virtual void nettoyer_avant_sortie() = 0;
};

class Application {
 public:
  explicit Application(std::shared_ptr<NoyauApplication> noyau) : noyau_(std::move(noyau)) {}

  // A registered shared state; std::logic_error for a type never registered.
  template <typename T>
  T& etat() const {
    return noyau_->etats().obtenir<T>();
  }

  const ResolveurChemins& chemins() const { return noyau_->chemins(); }

  // The event `evenement` with its JSON value `charge_json` to every web view
  // of the application. Events reach the page in the order they were sent; a
  // page that listens receives { payload: <value> }. Failures are silent.
  void emettre(std::string_view evenement, std::string_view charge_json) const {
    noyau_->emettre(evenement, charge_json);
  }

  // The web-view window labelled `label`, when it is open.
  std::optional<Fenetre> fenetre(std::string_view label) const;

  void choisir_dossier(DemandeDossier demande, std::function<void(ChoixDossier)> rappel) const {
    noyau_->choisir_dossier(std::move(demande), std::move(rappel));
  }
  // Opens the picker and blocks until it is closed; the window's loop keeps
  // running. Never call it on the window's thread.
  ChoixDossier choisir_dossier_bloquant(DemandeDossier demande) const;

  bool demander_sortie(int code) const { return noyau_->demander_sortie(code); }
  void nettoyer_avant_sortie() const { noyau_->nettoyer_avant_sortie(); }

 private:
  std::shared_ptr<NoyauApplication> noyau_;
};

// A window found by its label. Holding one keeps nothing alive: requests on a
// window that has closed meanwhile are refused.
class Fenetre {
 public:
  Fenetre(std::shared_ptr<NoyauApplication> noyau, std::string label)
      : noyau_(std::move(noyau)), label_(std::move(label)) {}
  const std::string& label() const { return label_; }
  // Hands the minimise request to the window's loop; false when it can't.
  bool minimiser() const { return noyau_->minimiser(label_); }

 private:
  std::shared_ptr<NoyauApplication> noyau_;
  std::string label_;
};

// The one answer of an invocation. Copies share it: the first answer goes to
// the page, later ones are ignored. May answer from any thread, at any time.
class Repondeur {
 public:
  class Canal {
   public:
    virtual ~Canal() = default;
    // Called at most once: `succes` with a JSON text, else the error text.
    virtual void envoyer(bool succes, std::string texte) = 0;
  };

  explicit Repondeur(std::unique_ptr<Canal> canal);
  // The invocation resolves with the value of `json`.
  void reussir(std::string json) const { envoyer(true, std::move(json)); }
  // The invocation rejects with `texte`, as a string.
  void echouer(std::string texte) const { envoyer(false, std::move(texte)); }
  bool repondu() const;

 private:
  struct Partage {
    std::atomic<bool> repondu{false};
    std::unique_ptr<Canal> canal;
  };
  void envoyer(bool succes, std::string texte) const;
  std::shared_ptr<Partage> partage_;
};

// One call of a host command from the page.
struct Invocation {
  std::string commande;   // as the page sent it
  std::string arguments;  // JSON text of the arguments value ("null" when none)
  Repondeur repondeur;
  Application application;
};

// Called on the window's thread for every invocation; true when it took the
// invocation over (it will answer, now or later, from any thread), false for
// an unknown command, which the shell then rejects with "Command {} not found".
// It must not block.
using GestionnaireCommande = std::function<bool(Invocation)>;

}  // namespace lanceur
