// Whole-file reads and writes that report the OS error, for the small files
// the launcher keeps (settings, markers, probes). Errors are errno values in
// std::system_category.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace lanceur {

// The whole content of a file, links followed.
std::expected<std::string, std::error_code> lire_fichier_entier(const std::filesystem::path& chemin);

// Creates or truncates `chemin` and writes `contenu` in full; an error from
// the opening, any write or the closing is returned.
std::error_code ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu);

}  // namespace lanceur
