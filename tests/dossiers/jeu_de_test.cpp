/*
 * Builds the disk and process conditions the folder tests need, mostly by running shell commands
 * whose exit status decides what happens next. The volume and the write lock each try a privileged
 * way first, then a weaker one, and record which one worked so that their destructors undo the
 * right one. Failure shows as an empty path or a false flag, so a test can skip.
 */
#include "dossiers/jeu_de_test.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "dossiers/contexte.h"
#include "support/attente.h"
#include "support/dossier_temporaire.h"

namespace lanceur::test {

namespace fs = std::filesystem;

void creer_jeu(const fs::path& dossier, const std::map<std::string, std::string>& fichiers) {
  ecrire_fichier(dossier / NOM_MARQUEUR, TEXTE_MARQUEUR);
  ecrire_fichier(dossier / NOM_MANIFESTE_LOCAL, R"({"jeu":"Cloudmere","version":"1.0"})");
  for (const auto& [relatif, contenu] : fichiers) ecrire_fichier(dossier / relatif, contenu);
}

std::map<std::string, std::string> contenu_dossier(const fs::path& dossier) {
  std::map<std::string, std::string> contenu;
  std::error_code erreur;
  // An unreadable or missing folder ends the walk without a filesystem exception; the result is
  // what was gathered so far, an empty map if nothing was.
  for (auto it = fs::recursive_directory_iterator(dossier, erreur);
       !erreur && it != fs::recursive_directory_iterator(); it.increment(erreur)) {
    if (it->symlink_status().type() == fs::file_type::regular)
      contenu[it->path().lexically_relative(dossier).string()] = lire_fichier(it->path());
  }
  return contenu;
}

std::string entre_apostrophes(const fs::path& chemin) {
  std::string texte = "'";
  // Closes the quotes, adds an escaped apostrophe and opens them again: l'eau becomes 'l'\''eau'.
  for (char c : chemin.string()) texte += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return texte + "'";
}

namespace {

bool commande(const std::string& texte) { return std::system((texte + " >/dev/null 2>&1").c_str()) == 0; }

bool meme_systeme(const fs::path& a, const fs::path& b) {
  return commande("test \"$(stat -c %d " + entre_apostrophes(a) + ")\" = \"$(stat -c %d " +
                  entre_apostrophes(b) + ")\"");
}

fs::path dossier_unique(const fs::path& dans, const std::string& prefixe) {
  std::string modele = (dans / (prefixe + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place and creates the folder, hence the writable string.
  if (mkdtemp(modele.data()) == nullptr) return {};
  return modele;
}

}  // namespace

SecondVolume::SecondVolume(unsigned mebioctets) {
  point_ = dossier_unique(fs::temp_directory_path(), "lanceur-volume");
  if (!point_.empty() && commande("mount -t tmpfs -o size=" + std::to_string(mebioctets) + "m tmpfs " +
                                  entre_apostrophes(point_))) {
    monte_ = true;
    chemin_ = point_;
    return;
  }
  std::error_code erreur;
  if (!point_.empty()) fs::remove(point_, erreur);
  point_.clear();
  if (fs::is_directory("/dev/shm", erreur) && !meme_systeme("/dev/shm", fs::temp_directory_path())) {
    chemin_ = dossier_unique("/dev/shm", "lanceur-volume");
  }
}

SecondVolume::~SecondVolume() {
  std::error_code erreur;
  if (monte_) {
    commande("umount " + entre_apostrophes(point_));
    // fs::remove takes a folder only when it is empty and not in use, so the unmount has to come
    // first; the tmpfs contents go with it.
    fs::remove(point_, erreur);
  } else if (!chemin_.empty()) {
    fs::remove_all(chemin_, erreur);
  }
}

Immuable::Immuable(const fs::path& chemin) : chemin_(chemin) {
  if (commande("chattr +i " + entre_apostrophes(chemin))) {
    actif_ = true;
    return;
  }
  std::error_code erreur;
  // On POSIX systems, deleting or renaming a file needs write permission on the folder holding it,
  // not on the file.
  sans_ecriture_ = fs::is_directory(fs::symlink_status(chemin, erreur)) ? chemin : chemin.parent_path();
  droits_ = fs::status(sans_ecriture_, erreur).permissions();
  if (erreur) return;
  fs::permissions(sans_ecriture_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, erreur);
  // Root writes whatever the permissions say: then the trick does not hold.
  const fs::path sonde = sans_ecriture_ / ".sonde-immuable";
  // Opening the probe must fail for the lock to count. If it opens, the probe is removed and the
  // old permissions come back.
  if (!erreur && !std::ofstream(sonde)) {
    actif_ = true;
    return;
  }
  fs::remove(sonde, erreur);
  fs::permissions(sans_ecriture_, droits_, erreur);
  sans_ecriture_.clear();
}

Immuable::~Immuable() { lever(); }

void Immuable::lever() {
  // An empty sans_ecriture_ with actif_ set means chattr did the work. Clearing actif_ below makes
  // a second call, such as the destructor's after an explicit one, do nothing.
  if (actif_ && sans_ecriture_.empty()) commande("chattr -i " + entre_apostrophes(chemin_));
  std::error_code erreur;
  if (actif_ && !sans_ecriture_.empty()) fs::permissions(sans_ecriture_, droits_, erreur);
  actif_ = false;
}

ProgrammeDansDossier::ProgrammeDansDossier(const fs::path& dossier) {
  const fs::path programme = dossier / "Bin" / "cloudmere-test";
  // Lies beside the game folder, not in it, so it is no part of the game's contents: /t/Jeu gives
  // /t/pid-Jeu.
  fs::path fichier_pid = dossier.parent_path() / "pid-";
  fichier_pid += dossier.filename();
  fs::create_directories(programme.parent_path());
  fs::copy_file("/bin/sleep", programme, fs::copy_options::overwrite_existing);
  // A subshell, so that the sleeping copy outlives the shell that reports its pid.
  std::string lancement = "(";
  lancement += entre_apostrophes(programme);
  lancement += " 60 </dev/null >/dev/null 2>&1 & echo $! > ";
  lancement += entre_apostrophes(fichier_pid);
  lancement += ")";
  if (!commande(lancement)) return;
  pid_ = lire_fichier(fichier_pid);
  while (!pid_.empty() && (pid_.back() == '\n' || pid_.back() == ' ')) pid_.pop_back();
  std::error_code erreur;
  fs::remove(fichier_pid, erreur);
  if (pid_.empty()) return;
  // The shell starts the program a moment later; wait for the exec.
  actif_ = attendre_que([&] {
    std::error_code erreur_lien;
    // /proc gives the resolved path, so a `dossier` reached through a link would never match.
    // Before the exec the link still names the shell.
    return fs::read_symlink("/proc/" + pid_ + "/exe", erreur_lien) == programme;
  });
}

ProgrammeDansDossier::~ProgrammeDansDossier() {
  // Tests pid_ rather than actif_, so a process that never showed the expected path is killed as
  // well.
  if (!pid_.empty()) commande("kill -9 " + pid_);
}

}  // namespace lanceur::test
