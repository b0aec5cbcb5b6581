/*
 * Creates and removes the temporary folders that tests work in, and reads and writes whole files
 * as raw bytes. The constructor claims a randomly named folder or throws; the destructor restores
 * permissions before deleting and ignores errors, since it must not throw.
 */
#include "support/dossier_temporaire.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lanceur::test {

namespace fs = std::filesystem;

DossierTemporaire::DossierTemporaire(std::string_view prefixe) {
  // create_directory is the atomic "made it, not found it" test, so two
  // parallel tests never share a folder; mkdtemp does the same but Windows
  // has none.
  static constexpr std::string_view CHIFFRES = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Eight characters out of 36 give about 2.8 million million names, so a second try is rare.
  std::random_device aleatoire;
  const fs::path temporaire = fs::temp_directory_path();
  for (int essai = 0; essai < 100; ++essai) {
    std::string nom = std::string(prefixe) + "-";
    for (int i = 0; i < 8; ++i) nom += CHIFFRES[aleatoire() % CHIFFRES.size()];
    std::error_code ec;
    // False with no error means the folder already exists, so another name is tried. A real error,
    // such as a missing parent, would fail each time and throws at once.
    if (fs::create_directory(temporaire / nom, ec)) {
      chemin_ = temporaire / nom;
      return;
    }
    if (ec) throw std::runtime_error("can't make a folder in " + temporaire.string() + ": " + ec.message());
  }
  throw std::runtime_error("no free temporary folder name in " + temporaire.string());
}

DossierTemporaire::~DossierTemporaire() {
  std::error_code ec;
  // A test may have left folders without permissions; give them back first.
  for (auto it = fs::recursive_directory_iterator(chemin_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symbolic links are skipped because changing permissions follows them and could alter a
    // target outside this folder.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(chemin_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(chemin_, ec);
}

void ecrire_fichier(const fs::path& chemin, std::string_view contenu) {
  // A bare file name has an empty parent path, which can't be created.
  if (chemin.has_parent_path()) fs::create_directories(chemin.parent_path());
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
  if (!f) throw std::runtime_error("can't write " + chemin.string());
}

std::string lire_fichier(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace lanceur::test
