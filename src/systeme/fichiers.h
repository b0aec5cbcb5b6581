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

// The permission bits of the regular file at `chemin`, links followed;
// nothing where files have none (Windows) or the system can't tell.
std::optional<std::filesystem::perms> droits_fichier(const std::filesystem::path& chemin);

// Adds `droits` to the permission bits of the regular file at `chemin`,
// never through a link at its last name. Where files have no such bits
// (Windows, where any program file starts), nothing to do.
std::error_code ajouter_droits(const std::filesystem::path& chemin, std::filesystem::perms droits);

// Creates or truncates `chemin` and writes `contenu` in full; an error from
// the opening, any write or the closing is returned. Opened as
// FichierEcriture::creer opens: a link, pipe or device at `chemin` is refused,
// never written through nor waited on. Nothing is flushed.
std::error_code ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu);

// The same, for a file whose presence is a promise (a marker): its data is
// flushed before it is closed and its folder's entries after, so it is on
// the disk when the call returns.
std::error_code ecrire_fichier_durable(const std::filesystem::path& chemin, std::string_view contenu);

// Replaces the small file `cible` by one holding `contenu`, so that after a
// crash or a power cut at any moment `cible` holds its old content or the new
// one in full. Whatever entry stands at `temporaire` (a name in the same
// folder) is removed, never followed; the new file is created there
// exclusively, written, flushed and closed, renamed over `cible` (with
// MOVEFILE_WRITE_THROUGH on Windows), and the folder is flushed. On failure
// before the rename the temporary file is removed and `cible` is untouched;
// the first error is returned.
std::error_code remplacer_fichier(const std::filesystem::path& cible, const std::filesystem::path& temporaire,
                                  std::string_view contenu);

// Copies the regular file `source` (never through a link at its last name)
// to `cible`, replacing whatever entry stands there (never followed), and
// puts the copy and its folder entry on the disk. The copy keeps the
// permission bits, its owner always able to read and write it (on Windows the
// read-only attribute is not kept: a copy the launcher made stays one it can
// flush, replace and delete). CopyFileExW on Windows.
std::error_code dupliquer_fichier(const std::filesystem::path& source, const std::filesystem::path& cible);

// Creates the folder `chemin` and its missing parents; an existing folder is
// fine. A file (or anything but a folder) standing at the path or at one of
// its parents gives the system's "already exists" error, its real cause,
// never a "not found" one.
std::error_code creer_dossiers(const std::filesystem::path& chemin);

}  // namespace lanceur
