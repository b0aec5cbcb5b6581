/*
 * Finds a stored file by scanning the table; first exact, case-sensitive match wins.
 */
#include "fenetre/fichiers_integres.h"

#include <algorithm>

namespace lanceur {

const FichierIntegre* trouver_fichier(TableFichiers table, std::string_view cle) {
  const auto trouve = std::ranges::find(table, cle, &FichierIntegre::cle);
  return trouve == table.end() ? nullptr : &*trouve;
}

}  // namespace lanceur
