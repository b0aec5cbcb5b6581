/*
 * Spawns a child with its output on pipes and gathers what it prints on a reader thread. The
 * constructor sets up the pipes and starts the thread, which alone reads the pipes and reaps the
 * child. The results, the end flag and the reaped flag are shared under one mutex, and waiting
 * callers are woken through one condition variable. Signals go out only while the child is not
 * marked as reaped, because its pid could be reused afterwards.
 */
#include "support/processus_test.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace lanceur::test {
namespace {

// Overrides are applied after the inherited variables, and an entry without a value drops the
// variable. From A=1 and B=2, the options {B: none, C: 3} give "A=1" and "C=3".
std::vector<std::string> environnement_enfant(const OptionsProcessus& options) {
  std::map<std::string, std::optional<std::string>> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entree(*e);
    // Only the first "=" separates: "X=a=b" is the variable X with the value "a=b".
    const auto egal = entree.find('=');
    if (egal == std::string_view::npos) continue;
    variables[std::string(entree.substr(0, egal))] = std::string(entree.substr(egal + 1));
  }
  for (const auto& [nom, valeur] : options.environnement) variables[nom] = valeur;
  std::vector<std::string> texte;
  for (const auto& [nom, valeur] : variables)
    if (valeur) texte.push_back(nom + "=" + *valeur);
  return texte;
}

// The pointers refer to the strings' own buffers, so `textes` must outlive the result and stay
// unchanged. The closing null is how exec finds the end of the list.
std::vector<char*> pointeurs(std::vector<std::string>& textes) {
  std::vector<char*> p;
  for (std::string& t : textes) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// The posix_spawn family returns its error number instead of setting errno, hence the code as a
// parameter.
void verifier(int code, const char* quoi) {
  if (code != 0) throw std::runtime_error(std::string(quoi) + ": " + std::strerror(code));
}

}  // namespace

ProcessusTest::ProcessusTest(const std::filesystem::path& programme,
                             const std::vector<std::string>& arguments, const OptionsProcessus& options)
    : tuer_si_(options.tuer_si) {
  int tube_sortie[2] = {-1, -1};
  int tube_erreurs[2] = {-1, -1};
  // Close-on-exec keeps the original pipe ends out of the children. The copies made by dup2 on 1
  // and 2 don't carry the flag, so those stay open in the child.
  if (::pipe2(tube_erreurs, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  if (options.sortie != SortieEnfant::fermee && ::pipe2(tube_sortie, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe2");
  // Closed before the spawn, so even the child's first write finds no reader.
  if (options.sortie == SortieEnfant::tube_ferme) {
    ::close(tube_sortie[0]);
    tube_sortie[0] = -1;
  }

  posix_spawn_file_actions_t actions;
  verifier(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  if (options.sortie == SortieEnfant::fermee)
    posix_spawn_file_actions_addclose(&actions, 1);
  else
    posix_spawn_file_actions_adddup2(&actions, tube_sortie[1], 1);
  posix_spawn_file_actions_adddup2(&actions, tube_erreurs[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!options.dossier_courant.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.dossier_courant.c_str());

  std::vector<std::string> argv_textes{programme.string()};
  argv_textes.insert(argv_textes.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp_textes = environnement_enfant(options);
  std::vector<char*> argv = pointeurs(argv_textes);
  std::vector<char*> envp = pointeurs(envp_textes);
  pid_t pid = -1;
  const int code = ::posix_spawn(&pid, programme.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its writing ends, or the pipes would never report their end to the
  // reader thread.
  if (tube_sortie[1] != -1) ::close(tube_sortie[1]);
  ::close(tube_erreurs[1]);
  // The destructor doesn't run when a constructor throws, so the reading ends are closed here
  // before `verifier` throws.
  if (code != 0) {
    if (tube_sortie[0] != -1) ::close(tube_sortie[0]);
    ::close(tube_erreurs[0]);
    verifier(code, "posix_spawn");
  }
  pid_ = pid;
  sortie_fd_ = tube_sortie[0];
  erreurs_fd_ = tube_erreurs[0];
  // Started last, because `lire` uses the pid and descriptors set just above without taking the
  // lock.
  lecteur_ = std::thread([this] { lire(); });
}

ProcessusTest::~ProcessusTest() {
  // The kill comes before the join, as the reader otherwise waits for the child to end by itself.
  envoyer_signal(SIGKILL);
  if (lecteur_.joinable()) lecteur_.join();
}

void ProcessusTest::lire() {
  // A pidfd becomes readable when the process ends, so a single poll can watch the pipes and the
  // child together.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  std::string reste_sortie, reste_erreurs;
  bool vivant = true;
  // Moves complete lines from `reste` to `lignes` and keeps the unfinished tail for the next read:
  // "ab\ncd" yields "ab" and leaves "cd", which is delivered too when `fin` is set. The caller
  // holds the lock, so `tuer_si_` must not call back into this object.
  auto couper = [&](std::string& reste, std::vector<std::string>& lignes, bool sortie, bool fin) {
    std::size_t debut = 0;
    for (std::size_t fin_ligne; (fin_ligne = reste.find('\n', debut)) != std::string::npos;
         debut = fin_ligne + 1) {
      std::string ligne = reste.substr(debut, fin_ligne - debut);
      if (sortie && tuer_si_ && !resultat_.tue && vivant && tuer_si_(ligne)) {
        ::kill(pid_, SIGKILL);  // not reaped yet: the pid is still ours
        resultat_.tue = true;
      }
      lignes.push_back(std::move(ligne));
    }
    reste.erase(0, debut);
    if (fin && !reste.empty()) {
      lignes.push_back(std::move(reste));
      reste.clear();
    }
  };
  auto recolter = [&] {
    int etat = 0;
    struct rusage usage {};
    // The wait is done without the lock, so `envoyer_signal` can still reach a child that closed
    // its pipes but runs on.
    if (::wait4(pid_, &etat, 0, &usage) == pid_) {
      std::lock_guard garde(verrou_);
      // Linux gives ru_maxrss in KiB: 2048 becomes 2097152 bytes.
      resultat_.pic_memoire = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
      if (WIFEXITED(etat)) resultat_.code = WEXITSTATUS(etat);
      if (WIFSIGNALED(etat)) resultat_.signal = WTERMSIG(etat);
      reape_ = true;
    }
    // Cleared even if wait4 failed, so that the loop stops watching the pidfd.
    vivant = false;
    changement_.notify_all();
  };
  // The child's end alone isn't enough: buffered output may remain, or a grandchild may still hold
  // a pipe.
  while (sortie_fd_ != -1 || erreurs_fd_ != -1 || vivant) {
    // Without a pidfd the end is seen by the closing of the pipes.
    if (pidfd == -1 && sortie_fd_ == -1 && erreurs_fd_ == -1) {
      recolter();
      break;
    }
    pollfd attente[3];
    int n = 0;
    if (sortie_fd_ != -1) attente[n++] = {sortie_fd_, POLLIN, 0};
    if (erreurs_fd_ != -1) attente[n++] = {erreurs_fd_, POLLIN, 0};
    if (vivant && pidfd != -1) attente[n++] = {pidfd, POLLIN, 0};
    if (::poll(attente, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // Any event counts, not just POLLIN: an emptied pipe whose writers are gone reports POLLHUP,
      // and the read then returns 0.
      if (attente[i].revents == 0) continue;
      if (attente[i].fd == pidfd) {
        recolter();
        continue;
      }
      char tampon[4096];
      const ssize_t lu = ::read(attente[i].fd, tampon, sizeof tampon);
      if (lu < 0 && errno == EINTR) continue;
      const bool sortie = attente[i].fd == sortie_fd_;
      std::lock_guard garde(verrou_);
      std::string& reste = sortie ? reste_sortie : reste_erreurs;
      if (lu > 0) reste.append(tampon, static_cast<std::size_t>(lu));
      // End of file and read errors are treated alike: the tail becomes a last line and the
      // descriptor is closed.
      couper(reste, sortie ? resultat_.sortie : resultat_.erreurs, sortie, lu <= 0);
      if (lu <= 0) {
        ::close(attente[i].fd);
        (sortie ? sortie_fd_ : erreurs_fd_) = -1;
      }
      changement_.notify_all();
    }
  }
  if (pidfd != -1) ::close(pidfd);
  std::lock_guard garde(verrou_);
  // Set last, so whoever sees it true finds the lines and exit status in place.
  flux_finis_ = true;
  changement_.notify_all();
}

std::optional<std::string> ProcessusTest::attendre_ligne(const FiltreLigne& filtre,
                                                         std::chrono::milliseconds delai) {
  std::unique_lock garde(verrou_);
  // Kept across wake-ups so that each line is tested once: after three lines, two new ones mean
  // testing only indexes 3 and 4. A new call starts again from the first line. The filter runs
  // under the lock.
  std::size_t vues = 0;
  std::optional<std::string> trouvee;
  changement_.wait_for(garde, delai, [&] {
    for (; vues < resultat_.sortie.size(); ++vues)
      if (filtre(resultat_.sortie[vues])) {
        trouvee = resultat_.sortie[vues];
        return true;
      }
    return flux_finis_;
  });
  return trouvee;
}

void ProcessusTest::envoyer_signal(int signal) {
  std::lock_guard garde(verrou_);
  if (!reape_ && pid_ > 0) ::kill(pid_, signal);
}

ResultatProcessus ProcessusTest::attendre(std::chrono::milliseconds delai) {
  std::unique_lock garde(verrou_);
  if (!changement_.wait_for(garde, delai, [&] { return flux_finis_; })) {
    resultat_.delai_depasse = true;
    // Sent directly, since `envoyer_signal` would lock the mutex already held here.
    if (!reape_) ::kill(pid_, SIGKILL);
    // Killed: its pipes close at once unless a grandchild holds them.
    changement_.wait_for(garde, std::chrono::seconds(10), [&] { return flux_finis_; });
  }
  // Copied under the lock, as the reader may still be adding lines if the second wait ran out too.
  ResultatProcessus copie = resultat_;
  const bool fini = flux_finis_;
  garde.unlock();
  // Joining an unfinished reader would wait beyond the bound, so that is left to the destructor.
  if (fini && lecteur_.joinable()) lecteur_.join();
  return copie;
}

ResultatProcessus lancer_processus(const std::filesystem::path& programme,
                                   const std::vector<std::string>& arguments,
                                   const OptionsProcessus& options) {
  ProcessusTest processus(programme, arguments, options);
  return processus.attendre(options.delai);
}

FiltreLigne commence_par(std::string prefixe) {
  return [prefixe = std::move(prefixe)](std::string_view ligne) { return ligne.starts_with(prefixe); };
}

// The filter owns its text, so it can outlive the caller's string. An empty text matches every
// line.
FiltreLigne contient(std::string morceau) {
  return [morceau = std::move(morceau)](std::string_view ligne) {
    return ligne.find(morceau) != std::string_view::npos;
  };
}

}  // namespace lanceur::test
