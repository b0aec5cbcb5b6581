#include "systeme/processus.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace lanceur {

namespace {

int ouvrir_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits for the child through its pidfd when there is one, else by its id
// (still safe: an unreaped child's id can't be reused).
int attendre_enfant(int pid, int pidfd, siginfo_t& infos, int options) {
  for (;;) {
    const int r = pidfd >= 0 ? ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &infos, options)
                             : ::waitid(P_PID, static_cast<id_t>(pid), &infos, options);
    if (r == -1 && errno == EINTR) continue;
    return r;
  }
}

// posix_spawn_* return their error instead of setting errno.
struct Actions {
  posix_spawn_file_actions_t a;
  Actions() { posix_spawn_file_actions_init(&a); }
  ~Actions() { posix_spawn_file_actions_destroy(&a); }
};
struct Attributs {
  posix_spawnattr_t a;
  Attributs() { posix_spawnattr_init(&a); }
  ~Attributs() { posix_spawnattr_destroy(&a); }
};

}  // namespace

std::expected<Processus, std::error_code> Processus::demarrer(
    const std::filesystem::path& programme, const std::vector<std::string>& arguments,
    const std::optional<std::filesystem::path>& dossier) {
  const auto erreur = [](int code) { return std::unexpected(std::error_code(code, std::system_category())); };
  if (programme.empty()) return erreur(ENOENT);

  // A relative path names a program from the launcher's working folder, not
  // from the child's (the chdir happens before the exec).
  const std::string texte = programme.native();
  const bool cherche_dans_path = texte.find('/') == std::string::npos;
  std::error_code ec;
  const std::filesystem::path chemin =
      cherche_dans_path ? programme : std::filesystem::absolute(programme, ec);
  if (ec) return erreur(ec.value());

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(texte.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  Actions actions;
  if (dossier) {
    if (int e = posix_spawn_file_actions_addchdir_np(&actions.a, dossier->c_str())) return erreur(e);
  }
  if (int e = posix_spawn_file_actions_addclosefrom_np(&actions.a, 3)) return erreur(e);

  Attributs attributs;
  sigset_t vide, tous;
  sigemptyset(&vide);
  sigfillset(&tous);
  posix_spawnattr_setsigmask(&attributs.a, &vide);
  posix_spawnattr_setsigdefault(&attributs.a, &tous);
  posix_spawnattr_setflags(&attributs.a, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // glibc's posix_spawn reports a failed chdir or exec as its own result.
  pid_t pid = -1;
  if (int e = ::posix_spawnp(&pid, chemin.c_str(), &actions.a, &attributs.a, argv.data(), environ))
    return erreur(e);
  // The child can't be reaped by anyone else, so its id is still ours here
  // even if it has already ended. Without pidfds (old kernels) the id serves.
  const int pidfd = ouvrir_pidfd(pid);
  return Processus(pid, pidfd);
}

void Processus::liberer() {
  if (recolter(false) == Fin::EnCours) {
    const int pid = pid_;
    try {
      std::thread([pid] {
        siginfo_t infos{};
        attendre_enfant(pid, -1, infos, WEXITED);
      }).detach();
    } catch (const std::system_error&) {
      // No thread to spare: the ended child stays a zombie until we exit.
    }
  }
  if (poignee_ >= 0) ::close(static_cast<int>(poignee_));
  pid_ = -1;
  poignee_ = -1;
}

Processus::Fin Processus::recolter(bool bloquant) {
  if (code_) return Fin::Recolte;
  if (pid_ <= 0) return Fin::Inconnue;
  siginfo_t infos{};
  if (attendre_enfant(pid_, static_cast<int>(poignee_), infos, WEXITED | (bloquant ? 0 : WNOHANG)) != 0)
    return Fin::Inconnue;
  if (infos.si_pid == 0) return Fin::EnCours;  // WNOHANG and still running
  code_ = infos.si_code == CLD_EXITED ? infos.si_status : 128 + infos.si_status;
  return Fin::Recolte;
}

bool Processus::en_vie() {
  if (code_ || pid_ <= 0) return false;
  if (poignee_ >= 0) {
    pollfd attente{static_cast<int>(poignee_), POLLIN, 0};
    int r;
    do r = ::poll(&attente, 1, 0);
    while (r == -1 && errno == EINTR);
    if (r == 0) return true;
  }
  // Ended (or no pidfd): reap it. A failed wait means the system can't tell,
  // which the running checks count as ended.
  return recolter(false) == Fin::EnCours;
}

std::optional<int> Processus::attendre() {
  recolter(true);
  return code_;
}

void Processus::terminer() {
  if (code_ || pid_ <= 0) return;
  if (poignee_ >= 0)
    ::syscall(SYS_pidfd_send_signal, static_cast<int>(poignee_), SIGKILL, nullptr, 0);
  else
    ::kill(pid_, SIGKILL);
}

}  // namespace lanceur
