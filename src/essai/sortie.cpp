/*
 * Prints whole lines to standard output and clears the stream's error flag after each, so a failed
 * write leaves no mark.
 */
#include "essai/sortie.h"

#include <cstdio>
#include <mutex>

namespace lanceur {

void imprimer_ligne(std::string_view ligne) {
  static std::mutex verrou;
  std::lock_guard garde(verrou);
  std::fwrite(ligne.data(), 1, ligne.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
}

}  // namespace lanceur
