// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes out of scope. Tests that touch the
// disk work only inside one of these.
#pragma once

#include <filesystem>
#include <string_view>

namespace lanceur::test {

class DossierTemporaire {
 public:
  explicit DossierTemporaire(std::string_view prefixe = "lanceur-test");
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;

  const std::filesystem::path& chemin() const { return chemin_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return chemin_ / p; }

 private:
  std::filesystem::path chemin_;
};

// Writes `contenu` to `chemin`, creating parent folders.
void ecrire_fichier(const std::filesystem::path& chemin, std::string_view contenu);
// The whole content of a file; empty when it can't be read.
std::string lire_fichier(const std::filesystem::path& chemin);

}  // namespace lanceur::test
