#include "systeme/dossiers_connus.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace lanceur {

namespace fs = std::filesystem;

namespace {

// An environment variable holding an absolute path; relative values are
// ignored, as the XDG rules ask.
std::optional<fs::path> variable_chemin(const char* nom) {
  const char* valeur = std::getenv(nom);
  if (valeur == nullptr || valeur[0] != '/') return std::nullopt;
  return fs::path(valeur);
}

Resultat<fs::path> sous_dossier_personnel(const char* sous_dossier) {
  const auto maison = variable_chemin("HOME");
  if (!maison) return echec("HOME is not set to an absolute path");
  return *maison / sous_dossier;
}

}  // namespace

Resultat<fs::path> dossier_donnees_utilisateur() {
  if (auto dossier = variable_chemin("XDG_DATA_HOME")) return *dossier;
  return sous_dossier_personnel(".local/share");
}

Resultat<fs::path> dossier_temporaire_utilisateur() {
  if (auto dossier = variable_chemin("XDG_RUNTIME_DIR")) return *dossier;
  if (auto dossier = variable_chemin("XDG_CACHE_HOME")) return *dossier;
  return sous_dossier_personnel(".cache");
}

std::optional<fs::path> chemin_executable() {
  std::error_code ec;
  fs::path chemin = fs::read_symlink("/proc/self/exe", ec);
  if (ec || chemin.empty()) return std::nullopt;
  return chemin;
}

std::uint32_t id_processus() { return static_cast<std::uint32_t>(::getpid()); }

fs::path programme_gestionnaire_fichiers() { return "xdg-open"; }

}  // namespace lanceur
