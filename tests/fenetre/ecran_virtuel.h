// A virtual X display for the shell's tests: one Xvfb per test process, on a
// display number it picks itself, optionally with a window manager; helpers
// to run X tools on it with a bound.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/processus_test.h"

namespace lanceur::test {

class EcranVirtuel {
 public:
  // The display (":N"), started on first use; none, with `raison()` telling
  // why, when Xvfb can't start here.
  static const std::optional<std::string>& affichage();
  static const std::string& raison();
  // twm on the display, until the returned process is dropped; null when it
  // can't start. `dossier` receives its configuration.
  static std::unique_ptr<ProcessusTest> gestionnaire_fenetres(const std::filesystem::path& dossier);

  // The environment of a program shown on the display.
  static std::map<std::string, std::optional<std::string>> environnement(
      const std::filesystem::path& donnees);

  // Runs an X tool on the display; its result.
  static ResultatProcessus outil(const std::string& programme, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds delai = std::chrono::seconds(10));
  // The id of the visible window titled exactly `titre`, waiting for it.
  static std::optional<std::string> chercher_fenetre(const std::string& titre);
};

struct Geometrie {
  int x = 0, y = 0, largeur = 0, hauteur = 0;
};
std::optional<Geometrie> geometrie_fenetre(const std::string& id);

// The window's state as its window manager sets it ("Normal", "Iconic"), or
// empty while it has none.
std::string etat_wm(const std::string& id);

}  // namespace lanceur::test
