// Paths by the running system's own rules. On Windows these never rest on
// the standard library's parsing, which for this compiler takes
// "\\server\share\..." and "\\?\C:\..." for relative paths, folds "\\server"
// into "\server" and puts them on the current drive.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lanceur {

// Whether the path names one place whatever the current folder is. Windows:
// a drive letter, a colon and a separator ("C:\", "C:/"), or a network or
// device prefix ("\\server\share\...", "\\?\...", "\\.\..."); "C:Jeux",
// "\Jeux" and "Jeux" are relative. Here: it starts with "/".
bool est_chemin_absolu(const std::filesystem::path& chemin);

// The path resolved against the current folder and normalised ("." and ".."
// resolved; on Windows "/" made "\" and trailing dots and spaces of the last
// name dropped, as GetFullPathNameW does). A verbatim "\\?\" path is kept
// exactly as given. Nothing when the system can't resolve it.
std::optional<std::filesystem::path> chemin_absolu(const std::filesystem::path& chemin);

// The folder holding the path's last name, trailing separators ignored: a
// root ("/", "C:\", "\\server\share\", "\\?\C:\") is its own parent, and a
// single relative name has the empty path as its parent.
std::filesystem::path chemin_parent(const std::filesystem::path& chemin);

// The path's last name, trailing separators ignored; empty for a root.
std::filesystem::path nom_final(const std::filesystem::path& chemin);

// Whether one name (no separator, UTF-8) names a device wherever it stands:
// on Windows CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9, in any case,
// alone or before an extension ("nul.txt", "Con .tar.gz"). Never here, where
// these are ordinary names.
bool est_nom_de_peripherique(std::string_view nom);

// The key by which the system tells "/"-separated relative names apart: two
// names with one key are one file. On Windows each component without its
// trailing dots and spaces, in upper case as the file systems compare names
// ("a." and "A" are one file); here the text itself.
std::string cle_nom_relatif(std::string_view chemin);

}  // namespace lanceur
