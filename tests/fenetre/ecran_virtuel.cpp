/*
 * Starts one Xvfb on first use and runs programs and X tools against it. Every access to the
 * display goes through one lazily built state, which holds either a display name or the reason
 * there is none. The window queries run xdotool or xprop through the same bounded helper and parse
 * their text output. Callers should check that a display exists before using the rest.
 */
#include "ecran_virtuel.h"

#include <cstdio>
#include <memory>

#include "support/attente.h"
#include "support/dossier_temporaire.h"

namespace lanceur::test {

namespace {

struct Serveurs {
  std::unique_ptr<ProcessusTest> xvfb;
  std::optional<std::string> affichage;
  std::string raison;
};

// A function-local static is initialised once, even with concurrent callers, so a failed start is
// remembered and not tried again.
Serveurs& serveurs() {
  static Serveurs s = [] {
    Serveurs nouveaux;
    if (!std::filesystem::exists(CHEMIN_XVFB)) {
      nouveaux.raison = "Xvfb is not installed";
      return nouveaux;
    }
    OptionsProcessus options;
    // Xvfb is shared by all the tests of the process, so its delay is far longer than one tool's.
    options.delai = std::chrono::minutes(10);
    // -displayfd: Xvfb picks a free display number and prints it once ready.
    nouveaux.xvfb = std::make_unique<ProcessusTest>(
        CHEMIN_XVFB,
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
        options);
    // The first non-empty line is the display number, so "5" gives ":5". Waiting for it also
    // ensures that no client connects before the server is ready.
    const auto ligne = nouveaux.xvfb->attendre_ligne([](std::string_view l) { return !l.empty(); },
                                                     std::chrono::seconds(10));
    if (!ligne) {
      nouveaux.raison = "Xvfb did not start";
      nouveaux.xvfb.reset();
      return nouveaux;
    }
    nouveaux.affichage = ":" + *ligne;
    return nouveaux;
  }();
  return s;
}

}  // namespace

const std::optional<std::string>& EcranVirtuel::affichage() { return serveurs().affichage; }
const std::string& EcranVirtuel::raison() { return serveurs().raison; }

std::map<std::string, std::optional<std::string>> EcranVirtuel::environnement(
    const std::filesystem::path& donnees) {
  // Wayland is ruled out so that GTK uses this X display, and settings and XDG folders are kept
  // away from those of the user running the tests.
  return {{"DISPLAY", affichage()},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"GDK_BACKEND", "x11"},
          {"GSETTINGS_BACKEND", "memory"},
          {"NO_AT_BRIDGE", "1"},
          {"XDG_DATA_HOME", (donnees / "donnees").string()},
          {"XDG_CACHE_HOME", (donnees / "cache").string()},
          {"XDG_CONFIG_HOME", (donnees / "config").string()}};
}

ResultatProcessus EcranVirtuel::outil(const std::string& programme, const std::vector<std::string>& arguments,
                                      std::chrono::milliseconds delai) {
  OptionsProcessus options;
  options.environnement = {{"DISPLAY", affichage()}};
  options.delai = delai;
  return lancer_processus(programme, arguments, options);
}

std::unique_ptr<ProcessusTest> EcranVirtuel::gestionnaire_fenetres(const std::filesystem::path& dossier) {
  if (!affichage() || !std::filesystem::exists(CHEMIN_TWM)) return nullptr;
  // Only the server's built-in font is sure to be there; new windows are
  // placed at once instead of waiting for a click.
  const auto configuration = dossier / "twmrc";
  // Written before the start, since twm reads its configuration when it starts.
  ecrire_fichier(configuration,
                 "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
                 "IconManagerFont \"fixed\"\nRandomPlacement\nUsePPosition \"on\"\n");
  OptionsProcessus options;
  options.environnement = {{"DISPLAY", affichage()}};
  options.delai = std::chrono::minutes(10);
  return std::make_unique<ProcessusTest>(CHEMIN_TWM, std::vector<std::string>{"-f", configuration.string()},
                                         options);
}

std::optional<std::string> EcranVirtuel::chercher_fenetre(const std::string& titre) {
  // --name takes a regular expression: the anchors keep "Cloudmere" from finding "Cloudmere
  // essai", and special characters in the title would count as regex. The --sync wait is bounded
  // by the helper's default of 10 s.
  const auto r = outil(CHEMIN_XDOTOOL, {"search", "--sync", "--onlyvisible", "--name", "^" + titre + "$"});
  if (r.code != 0 || r.sortie.empty()) return std::nullopt;
  return r.sortie.front();
}

std::optional<Geometrie> geometrie_fenetre(const std::string& id) {
  const auto r = EcranVirtuel::outil(CHEMIN_XDOTOOL, {"getwindowgeometry", "--shell", id});
  if (r.code != 0) return std::nullopt;
  Geometrie g;
  int lus = 0;
  for (const auto& l : r.sortie) {
    // Each sscanf gives 1 only for its own key, so "X=120" adds 1 and "WINDOW=7" adds 0. A total
    // of 4 means that the whole geometry was read.
    lus += std::sscanf(l.c_str(), "X=%d", &g.x) + std::sscanf(l.c_str(), "Y=%d", &g.y) +
           std::sscanf(l.c_str(), "WIDTH=%d", &g.largeur) + std::sscanf(l.c_str(), "HEIGHT=%d", &g.hauteur);
  }
  if (lus != 4) return std::nullopt;
  return g;
}

std::string etat_wm(const std::string& id) {
  const auto r = EcranVirtuel::outil(CHEMIN_XPROP, {"-id", id, "WM_STATE"});
  for (const auto& l : r.sortie) {
    const auto debut = l.find("window state: ");
    // xprop indents this line, hence the search inside it; 14 is the length of "window state: ".
    if (debut != std::string::npos) return l.substr(debut + 14);
  }
  return {};
}

}  // namespace lanceur::test
