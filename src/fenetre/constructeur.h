// Starting the window application, in the order the program entry follows:
// register the shared state and the command handler, build the application
// from its configuration (this opens the window and loads its page), then run
// the event loop on the same thread until the window closes or an exit
// request arrives. The build and the loop belong to the thread that builds.
//
// The toolkit stays behind `Coquille`, which the shell's module implements
// (fenetre/coquille.h loads it), so nothing here pulls the toolkit in.
#pragma once

#include <memory>
#include <utility>

#include "fenetre/application.h"
#include "fenetre/configuration.h"
#include "fenetre/etats.h"
#include "main/services/resultat.h"

namespace lanceur {

// One built application, as the shell's module made it.
class ApplicationCoquille {
 public:
  virtual ~ApplicationCoquille() = default;
  virtual Application poignee() const = 0;
  virtual int executer() = 0;
};

// The shell's whole interface, what its module's entry point returns.
class Coquille {
 public:
  // The built application, or the description of what failed (no display,
  // the page missing from the stored files, an unreadable icon...).
  virtual Resultat<std::unique_ptr<ApplicationCoquille>> construire(
      ConfigurationApplication configuration, EtatsPartages etats,
      GestionnaireCommande gestionnaire) const = 0;

 protected:
  ~Coquille() = default;
};

class ApplicationConstruite {
 public:
  explicit ApplicationConstruite(std::unique_ptr<ApplicationCoquille> interne)
      : interne_(std::move(interne)) {}

  Application poignee() const { return interne_->poignee(); }
  // Runs the event loop until the window has closed (0) or an exit request
  // has been handled (its code); the loop's exit code. Once it returns the
  // shell refuses every further request; commands still running on other
  // threads are left as they stand.
  int executer() { return interne_->executer(); }

 private:
  std::unique_ptr<ApplicationCoquille> interne_;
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
  Resultat<ApplicationConstruite> construire(const Coquille& coquille,
                                             ConfigurationApplication configuration) {
    auto construite =
        coquille.construire(std::move(configuration), std::move(etats_), std::move(gestionnaire_));
    if (!construite) return std::unexpected(std::move(construite.error()));
    return ApplicationConstruite(std::move(*construite));
  }

 private:
  EtatsPartages etats_;
  GestionnaireCommande gestionnaire_;
};

}  // namespace lanceur
