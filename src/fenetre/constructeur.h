// Starting the window application, in the order the program entry follows:
// register the shared state and the command handler, build the application
// from its configuration (this opens the window and loads its page), then run
// the event loop on the same thread until the window closes or an exit
// request arrives. The build and the loop belong to the thread that builds.
//
// Declared here without the toolkit; defined by the target `fenetre_gtk`,
// which only the executable and the shell's own tests link.
#pragma once

#include <memory>
#include <utility>

#include "fenetre/application.h"
#include "fenetre/configuration.h"
#include "fenetre/etats.h"
#include "main/services/resultat.h"

namespace lanceur {

class ApplicationConstruite {
 public:
  class Interne;
  explicit ApplicationConstruite(std::unique_ptr<Interne> interne);
  ApplicationConstruite(ApplicationConstruite&&) noexcept;
  ApplicationConstruite& operator=(ApplicationConstruite&&) noexcept;
  ~ApplicationConstruite();

  Application poignee() const;
  // Runs the event loop until the window has closed (0) or an exit request
  // has been handled (its code); the loop's exit code. Once it returns the
  // shell refuses every further request; commands still running on other
  // threads are left as they stand.
  int executer();

 private:
  std::unique_ptr<Interne> interne_;
};

class ConstructeurApplication {
 public:
  // A shared state of type T built from `arguments`, owned by the application.
  template <typename T, typename... Args>
  ConstructeurApplication& gerer(Args&&... arguments) {
    etats_.enregistrer<T>(std::forward<Args>(arguments)...);
    return *this;
  }
  ConstructeurApplication& gestionnaire(GestionnaireCommande gestionnaire) {
    gestionnaire_ = std::move(gestionnaire);
    return *this;
  }
  // The built application, or the description of what failed (no display,
  // the page missing from the stored files, an unreadable icon...).
  Resultat<ApplicationConstruite> construire(ConfigurationApplication configuration);

 private:
  EtatsPartages etats_;
  GestionnaireCommande gestionnaire_;
};

}  // namespace lanceur
