// Game folders and volumes for the folder-operation tests: a launcher-made
// game folder with its marker and installed-manifest copy, a second volume
// (a small tmpfs when the tests may mount one) and immutable files, the one
// way to make a deletion fail when the tests run as root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace lanceur::test {

// Writes the marker, "lanceur-version.json" and every file of `fichiers`
// (relative path -> content) into `dossier`.
void creer_jeu(const std::filesystem::path& dossier, const std::map<std::string, std::string>& fichiers);

// Every regular file below `dossier` (relative path -> content), links not
// followed.
std::map<std::string, std::string> contenu_dossier(const std::filesystem::path& dossier);

// A tmpfs of `mebioctets` MiB mounted on a fresh folder, unmounted when the
// object goes; otherwise /dev/shm when it is another file system than the
// temporary folder (`taille_limitee` false then). `chemin()` is empty when
// neither is available.
class SecondVolume {
 public:
  explicit SecondVolume(unsigned mebioctets);
  ~SecondVolume();
  SecondVolume(const SecondVolume&) = delete;
  SecondVolume& operator=(const SecondVolume&) = delete;

  const std::filesystem::path& chemin() const { return chemin_; }
  bool taille_limitee() const { return monte_; }
  // Why there is no second volume, for GTEST_SKIP.
  static constexpr const char* RAISON =
      "no second file system: tmpfs can't be mounted and /dev/shm is not one";

 private:
  std::filesystem::path point_;
  std::filesystem::path chemin_;
  bool monte_ = false;
};

// Makes `chemin` impossible to delete or rename, and a folder impossible to
// add files to: chattr +i where the file system allows it (it binds root
// too), else, for a user other than root, the write permission taken from the
// folder itself or from a file's folder. Undone when the object goes.
// `actif()` false when neither works.
class Immuable {
 public:
  explicit Immuable(const std::filesystem::path& chemin);
  ~Immuable();
  Immuable(const Immuable&) = delete;
  Immuable& operator=(const Immuable&) = delete;
  bool actif() const { return actif_; }
  void lever();

 private:
  std::filesystem::path chemin_;
  std::filesystem::path sans_ecriture_;  // the folder whose permission was taken
  std::filesystem::perms droits_{};
  bool actif_ = false;
};

// A copy of /bin/sleep started from `dossier`, so the running-game checks see a
// process whose program lies in the game folder; killed when the object goes.
// `actif()` once /proc shows the program's path (bounded wait).
class ProgrammeDansDossier {
 public:
  explicit ProgrammeDansDossier(const std::filesystem::path& dossier);
  ~ProgrammeDansDossier();
  ProgrammeDansDossier(const ProgrammeDansDossier&) = delete;
  ProgrammeDansDossier& operator=(const ProgrammeDansDossier&) = delete;
  bool actif() const { return actif_; }

 private:
  std::string pid_;
  bool actif_ = false;
};

// Shell quoting for the test commands.
std::string entre_apostrophes(const std::filesystem::path& chemin);

}  // namespace lanceur::test
