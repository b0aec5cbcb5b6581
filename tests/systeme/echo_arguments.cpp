// A child for the Windows process tests: writes each of its arguments after
// the first, as UTF-8 and followed by a line feed, to the file named by the
// first one, so the test sees exactly what the command line carried.
#include <cstdio>
#include <string>
#include <vector>

#include "main/services/chemin_texte.h"
#include "systeme/arguments.h"
#include "systeme/fichiers.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = lanceur::arguments_programme(argc, argv);
  if (arguments.size() < 2) return 2;
  std::string texte;
  for (std::size_t i = 2; i < arguments.size(); ++i) texte += arguments[i] + "\n";
  return lanceur::ecrire_fichier_entier(lanceur::chemin_depuis_texte(arguments[1]), texte) ? 1 : 7;
}
