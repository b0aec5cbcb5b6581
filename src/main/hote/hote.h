// The host as the commands see it: what they need of the running window
// application, and nothing of how the window is made: the two shared states,
// the data-folder resolver, events to the page, the windows, the folder
// picker and the exit request. An adapter over the window shell implements
// it; tests give their own. Every member may be called from any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "main/services/resultat.h"
#include "systeme/processus.h"

namespace lanceur {

// The busy flag of the five long operations, registered clear at start.
struct EnCours {
  std::atomic<bool> drapeau{false};
};

// The game process that `lancer` started last, under one lock. Held only for
// a zero-time check or for the swap of the record, never across a start or a
// wait. Never emptied once it holds a process.
struct JeuLance {
  std::mutex verrou;
  std::optional<Processus> processus;
};

// One window of the application.
class FenetreHote {
 public:
  virtual ~FenetreHote() = default;
  // Hands a minimise request to the event loop; false when it can't be made.
  virtual bool minimiser() = 0;
};

// What the folder picker is asked to show.
struct DemandeChoixDossier {
  std::string titre;
  std::shared_ptr<FenetreHote> proprietaire;    // none: a dialog with no owner
  std::optional<std::filesystem::path> depart;  // none: where the system chooses
};

class Hote {
 public:
  virtual ~Hote() = default;

  // The busy flag of the long operations (clear at start).
  virtual std::atomic<bool>& en_cours() = 0;
  virtual JeuLance& jeu_lance() = 0;
  // The launcher's data folder, as the window shell's path resolver gives it.
  virtual Resultat<std::filesystem::path> dossier_donnees_application() const = 0;

  // Sends `evenement` with the JSON text `charge` as payload to every web view.
  // False when it could not be sent.
  virtual bool emettre(std::string_view evenement, const std::string& charge) = 0;

  // The web-view window labelled `etiquette`, when it exists and is one.
  virtual std::shared_ptr<FenetreHote> fenetre(std::string_view etiquette) = 0;

  // Shows the native folder picker and blocks the caller (never the event
  // loop) until the player closes it: the chosen local folder, or nothing.
  virtual std::optional<std::filesystem::path> choisir_dossier(const DemandeChoixDossier& demande) = 0;

  // Asks the event loop to end the application with `code`; false once the
  // loop has already ended.
  virtual bool demander_sortie(int code) = 0;
  // The shell's clean-up before the process ends on its own.
  virtual void nettoyer_avant_sortie() = 0;
};

// The application handle: copies may go to any thread and keep the
// application alive while they run.
using Poignee = std::shared_ptr<Hote>;

// The launcher window, found by its label "main", or nothing.
std::shared_ptr<FenetreHote> fenetre_principale(Hote& application);

// Whether the game process held in JeuLance still runs. False when there is
// none, when it has ended or when the system can't tell; the record stays.
bool verifier_jeu_lance(Hote& application);

}  // namespace lanceur
