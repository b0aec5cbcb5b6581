#include <fstream>
#include <string>

#include "support/attente.h"
#include "support/dossier_temporaire.h"
#include "support/temoin.h"

namespace lanceur::test {

void installer_temoin(const std::filesystem::path& cible) {
  std::filesystem::create_directories(cible.parent_path());
  std::filesystem::copy_file(PROGRAMME_TEMOIN, cible, std::filesystem::copy_options::overwrite_existing);
  // Replaces the copied mode with 0711, whatever the source file had.
  std::filesystem::permissions(cible, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                          std::filesystem::perms::others_exec);
}

std::vector<Journal> lire_journaux(const std::filesystem::path& programme) {
  std::vector<Journal> journaux;
  const std::string prefixe = programme.filename().string() + ".";
  std::error_code erreur;
  // A folder that can't be listed gives an empty result instead of an exception.
  for (const auto& entree : std::filesystem::directory_iterator(programme.parent_path(), erreur)) {
    const std::string nom = entree.path().filename().string();
    const std::string suffixe = ".journal";
    // For "jeu", the name "jeu.42.journal" has 14 characters; less the prefix (4) and suffix (8),
    // "42" remains. "jeu..journal" has just 12 and is skipped, as are ".journal.part" files still
    // being written.
    if (nom.size() <= prefixe.size() + suffixe.size() || !nom.starts_with(prefixe) || !nom.ends_with(suffixe))
      continue;
    const std::string pid = nom.substr(prefixe.size(), nom.size() - prefixe.size() - suffixe.size());
    // Skips the journals of a copy with a longer name: "jeu.exe.42.journal" would give "exe.42"
    // here.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    Journal journal;
    journal.pid = std::stoi(pid);
    std::ifstream flux(entree.path());
    std::string ligne;
    while (std::getline(flux, ligne)) {
      if (ligne.starts_with("dossier ")) journal.dossier = ligne.substr(8);
      if (ligne.starts_with("argument ")) journal.arguments.push_back(ligne.substr(9));
      if (ligne.starts_with("descripteur ")) journal.descripteurs.push_back(ligne.substr(12));
    }
    journaux.push_back(std::move(journal));
  }
  return journaux;
}

bool attendre_journaux(const std::filesystem::path& programme, std::size_t nombre,
                       std::chrono::milliseconds limite) {
  // Counts journals present, so those of runs already ended count too.
  return attendre_que([&] { return lire_journaux(programme).size() >= nombre; }, limite);
}

void finir_temoin(const std::filesystem::path& programme, int pid) {
  ecrire_fichier(programme.string() + "." + std::to_string(pid) + ".fin", "");
}

void finir_temoins(const std::filesystem::path& programme) {
  // The file stays in place, so a later run of the same copy ends right after writing its journal.
  ecrire_fichier(programme.string() + ".fin", "");
}

}  // namespace lanceur::test
