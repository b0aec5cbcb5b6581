// A child for the Windows process tests: writes "ouverte" to the file named
// by its first argument when the handle value given as its second argument
// is open in it, "fermee" otherwise, so the test sees which of its handles
// the child got.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "main/services/chemin_texte.h"
#include "systeme/arguments.h"
#include "systeme/fichiers.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = lanceur::arguments_programme(argc, argv);
  if (arguments.size() < 3) return 2;
  const auto valeur = static_cast<std::uintptr_t>(std::stoull(arguments[2]));
  DWORD drapeaux = 0;
  const bool ouverte = ::GetHandleInformation(reinterpret_cast<HANDLE>(valeur), &drapeaux) != 0;
  return lanceur::ecrire_fichier_entier(lanceur::chemin_depuis_texte(arguments[1]),
                                        ouverte ? "ouverte" : "fermee")
             ? 1
             : 7;
}
