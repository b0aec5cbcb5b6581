// Writing a file of the server tree whole under a temporary name beside it,
// then renaming it into place: a server reading the tree never sees a
// half-written file.
#pragma once

#include <filesystem>
#include <string_view>

#include "main/services/resultat.h"

namespace lanceur {

// Creates the parent folders; replaces an existing file.
Resultat<void> ecrire_fichier_atomique(const std::filesystem::path& chemin, std::string_view contenu);

}  // namespace lanceur
