// Whole-file reads and writes that report the OS error, for the small files
// the launcher keeps (settings, markers, probes). Errors are errno values in
// std::system_category.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace lanceur {

// The whole content of a regular file, links followed. The file is never
// opened when it is anything else, so a named pipe can't block the read nor a
// device act: a folder gives an error equal to std::errc::is_a_directory and
// any other non-regular file one equal to std::errc::invalid_argument. A file
// longer than `limite` bytes is refused with an error equal to
// std::errc::file_too_large, before or while it is read (it may grow).
std::expected<std::string, std::error_code> lire_fichier_entier(const std::filesystem::path& chemin,
                                                                std::uint64_t limite);

// Creates or truncates `chemin` and writes `contenu` in full; an error from
// the opening, any write or the closing is returned.
std::error_code ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu);

}  // namespace lanceur
