// A child process started from an argument vector, never through a shell.
// The handle owns the system's handle of the child (a pidfd here, the process
// and thread handles on Windows), so kills and waits can never reach another
// process that reused the id. Dropping the handle does not stop the child: it
// goes on running on its own (the game outlives its launch).
// One handle is not meant to be used by two threads at once; callers that
// share one (the launched game) keep it under their own lock.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace lanceur {

class Processus {
 public:
  // Starts `programme` with `arguments` (argv[1] onwards; argv[0] is the
  // program's own text). A program text without a separator is looked up in
  // PATH (e.g. "xdg-open"; on Windows the system's search, which looks in the
  // program's and the working folder first, so a system program is given by
  // its full path); any other is used as it stands, a relative one from the
  // launcher's own working folder. On Windows the command line is the
  // program and the arguments, each quoted as the system's parsing rules
  // need, and the only creation flag is the one that names the handles to
  // inherit. With `dossier` the child starts in that working folder. The
  // standard input, output and error are inherited; every other descriptor
  // or handle stays out of the child, and its signal mask and handlers start
  // at their defaults.
  // A program that can't be started (missing, not executable, bad working
  // folder) is an error of this call, e.g. ENOENT, never a child exiting 127.
  static std::expected<Processus, std::error_code> demarrer(
      const std::filesystem::path& programme, const std::vector<std::string>& arguments,
      const std::optional<std::filesystem::path>& dossier = std::nullopt);

  Processus(Processus&& autre) noexcept;
  Processus& operator=(Processus&& autre) noexcept;
  Processus(const Processus&) = delete;
  Processus& operator=(const Processus&) = delete;
  // Closes the pidfd. A child that still runs is reaped by a detached waiter
  // when it ends, so it never lingers as a zombie.
  ~Processus();

  // Whether the child still runs. A child found ended is reaped at once and
  // its exit code kept for attendre().
  bool en_vie();

  // Blocks until the child ends and gives its exit code; a child ended by a
  // signal gives 128 + the signal number. Called again, gives the same code.
  // Nothing when the system can't tell.
  std::optional<int> attendre();

  // Kills the child (SIGKILL, TerminateProcess); nothing happens once it has
  // been reaped.
  // attendre() then reaps it.
  void terminer();

  int pid() const { return pid_; }

 private:
  Processus(int pid, std::intptr_t poignee, std::intptr_t fil = -1)
      : pid_(pid), poignee_(poignee), fil_(fil) {}
  enum class Fin { EnCours, Recolte, Inconnue };
  void liberer();
  Fin recolter(bool bloquant);

  int pid_ = -1;
  std::intptr_t poignee_ = -1;  // the pidfd, or the process handle on Windows
  std::intptr_t fil_ = -1;      // the main thread's handle on Windows
  std::optional<int> code_;     // set once the child has been reaped
};

}  // namespace lanceur
