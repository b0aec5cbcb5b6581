// Real child processes for end-to-end tests: start a program with its
// arguments, environment and working folder, collect its standard output and
// error as lines, wait for a line or for its end with a bound, kill it.
// Test infrastructure only; the program's own process handling lives in
// src/systeme.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lanceur::test {

using FiltreLigne = std::function<bool(std::string_view ligne)>;

// What the child gets as its standard output.
enum class SortieEnfant {
  capturee,   // a pipe read by the test
  fermee,     // descriptor 1 closed
  tube_ferme  // a pipe whose reading end is already closed: every write fails with EPIPE
};

struct OptionsProcessus {
  // Variables set (a value) or removed (none) on top of the test's own
  // environment.
  std::map<std::string, std::optional<std::string>> environnement;
  std::filesystem::path dossier_courant;  // empty: the test's own
  SortieEnfant sortie = SortieEnfant::capturee;
  // SIGKILL as soon as a line of standard output satisfies this, from the
  // reading thread, so the child gets as little further as possible.
  FiltreLigne tuer_si;
  std::chrono::milliseconds delai{60'000};  // bound on the whole run of lancer_processus
};

struct ResultatProcessus {
  std::vector<std::string> sortie;   // standard output, lines without their "\n"
  std::vector<std::string> erreurs;  // standard error, likewise
  std::optional<int> code;           // exit code; none when ended by a signal
  std::optional<int> signal;         // the signal that ended it
  bool tue = false;                  // killed because a line matched `tuer_si`
  bool delai_depasse = false;        // killed because the bound ran out
  // Peak resident memory of the child itself in bytes (of the program it
  // ended up executing), 0 until it is reaped.
  std::uint64_t pic_memoire = 0;
};

// A running child, its standard input on "/dev/null". The destructor kills it (SIGKILL) if it still runs and
// reaps it.
class ProcessusTest {
 public:
  ProcessusTest(const std::filesystem::path& programme, const std::vector<std::string>& arguments,
                const OptionsProcessus& options = {});
  ~ProcessusTest();
  ProcessusTest(const ProcessusTest&) = delete;
  ProcessusTest& operator=(const ProcessusTest&) = delete;

  int pid() const { return pid_; }

  // The first line of standard output (from the start of the run) that
  // satisfies `filtre`, waiting at most `delai`; none when the bound runs out
  // or the output ends first.
  std::optional<std::string> attendre_ligne(const FiltreLigne& filtre, std::chrono::milliseconds delai);

  // Sends a signal (SIGKILL by default) if the child has not been reaped.
  void envoyer_signal(int signal);

  // Waits for the end, at most `delai` (then SIGKILL and `delai_depasse`),
  // and for both pipes to reach their end.
  ResultatProcessus attendre(std::chrono::milliseconds delai);

 private:
  void lire();

  int pid_ = -1;
  int sortie_fd_ = -1;
  int erreurs_fd_ = -1;
  FiltreLigne tuer_si_;
  std::mutex verrou_;
  std::condition_variable changement_;
  ResultatProcessus resultat_;
  bool flux_finis_ = false;
  bool reape_ = false;
  std::thread lecteur_;
};

// Starts the program, waits for its end within `options.delai`, and returns
// everything it printed with how it ended.
ResultatProcessus lancer_processus(const std::filesystem::path& programme,
                                   const std::vector<std::string>& arguments,
                                   const OptionsProcessus& options = {});

// Filters for attendre_ligne and tuer_si.
FiltreLigne commence_par(std::string prefixe);
FiltreLigne contient(std::string morceau);

}  // namespace lanceur::test
