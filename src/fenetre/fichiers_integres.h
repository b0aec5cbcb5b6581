// Files stored inside the program at build time (cmake/integrer_fichiers.cmake
// generates the tables): each one is a key, the path the page asks for with
// its leading "/", and the file's bytes, which live as long as the program.
#pragma once

#include <span>
#include <string_view>

namespace lanceur {

struct FichierIntegre {
  std::string_view cle;
  std::span<const unsigned char> octets;
};

using TableFichiers = std::span<const FichierIntegre>;

// The entry whose key is exactly `cle`, or null.
const FichierIntegre* trouver_fichier(TableFichiers table, std::string_view cle);

}  // namespace lanceur
