// Whether a child has ended (a zombie not yet reaped, or gone), read from
// /proc without reaping it, so a bounded wait for a kill point also ends as
// soon as the run ends by itself.
#pragma once

#include <fstream>
#include <string>

namespace lanceur::test {

inline bool processus_fini(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string texte;
  if (!std::getline(stat, texte)) return true;
  const auto fin_nom = texte.rfind(") ");
  return fin_nom == std::string::npos || fin_nom + 2 >= texte.size() || texte[fin_nom + 2] == 'Z' ||
         texte[fin_nom + 2] == 'X';
}

}  // namespace lanceur::test
