// Whole-file reads and writes that report the OS error, for the small files
// the launcher keeps (settings, markers, probes), and the creation of the
// folders they go in. Errors are the system's own codes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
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

// The length of the regular file at `chemin`, links followed; nothing for
// anything else or when the system can't tell. Nothing is opened for reading.
std::optional<std::uint64_t> taille_fichier(const std::filesystem::path& chemin);

// Creates or truncates `chemin` and writes `contenu` in full; an error from
// the opening, any write or the closing is returned.
std::error_code ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu);

// Creates the folder `chemin` and its missing parents; an existing folder is
// fine. A file (or anything but a folder) standing at the path or at one of
// its parents gives the system's "already exists" error, its real cause,
// never a "not found" one.
std::error_code creer_dossiers(const std::filesystem::path& chemin);

}  // namespace lanceur
