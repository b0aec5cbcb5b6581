/*
 * Writes the content to a uniquely named neighbour of the target, then renames it over the target.
 * Each failure is returned as a message, after an attempt to remove the temporary file if the
 * write or rename failed.
 */
#include "publication/ecriture_atomique.h"

#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <random>
#include <system_error>

namespace lanceur {
namespace {

// Unique among the writers of this process and, by the random part, among
// publishers running at once on the same tree.
std::string suffixe_temporaire() {
  static std::atomic<unsigned> compteur{0};
  // Drawn once per process; the counter then tells its writers apart: ".tmp-0000beef-0",
  // ".tmp-0000beef-1".
  static const unsigned aleatoire = std::random_device{}();
  return fmt::format(".tmp-{:08x}-{}", aleatoire, compteur.fetch_add(1));
}

}  // namespace

Resultat<void> ecrire_fichier_atomique(const std::filesystem::path& chemin, std::string_view contenu) {
  namespace fs = std::filesystem;
  std::error_code erreur;
  fs::create_directories(chemin.parent_path(), erreur);
  if (erreur)
    return echec(fmt::format("can't create {}: {}", chemin.parent_path().string(), erreur.message()));
  fs::path temporaire = chemin;
  temporaire += suffixe_temporaire();
  {
    std::ofstream sortie(temporaire, std::ios::binary | std::ios::trunc);
    sortie.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
    // Closing flushes the buffer, so the test below catches a failed open, write or flush.
    sortie.close();
    if (!sortie) {
      fs::remove(temporaire, erreur);
      return echec(fmt::format("can't write {}", temporaire.string()));
    }
  }
  fs::rename(temporaire, chemin, erreur);
  if (erreur) {
    // A separate code keeps the rename's error for the message below.
    std::error_code ignoree;
    fs::remove(temporaire, ignoree);
    return echec(
        fmt::format("can't rename {} to {}: {}", temporaire.string(), chemin.string(), erreur.message()));
  }
  return {};
}

}  // namespace lanceur
