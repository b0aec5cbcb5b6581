// Paths as text. Inside the program every text is UTF-8; a path keeps the
// system's own form (bytes here, UTF-16 on Windows), and these are the only
// conversions between the two.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lanceur {

// The path as UTF-8 for the player or for JSON: its bytes (its UTF-16 units
// on Windows) with every ill-formed sequence replaced by U+FFFD. The path
// itself keeps its form.
std::string texte_chemin(const std::filesystem::path& chemin);

// Whether the path is text as it stands: valid UTF-8 here, well-formed UTF-16
// on Windows (texte_chemin then changes nothing of it).
bool est_chemin_texte(const std::filesystem::path& chemin);

// The path as an argument of a program started by Processus (which takes
// UTF-8 texts on Windows): its bytes unchanged here, so the program gets the
// very name; on Windows its UTF-8 form as texte_chemin gives it.
std::string argument_chemin(const std::filesystem::path& chemin);

// The path that a UTF-8 text names: its bytes as they are here; on Windows
// its UTF-16 form (never through the ANSI code page, which would turn "café"
// into another name), invalid sequences replaced by U+FFFD.
std::filesystem::path chemin_depuis_texte(std::string_view texte);

// UTF-16 code units held in wchar_t, the system's wide text on Windows, to
// UTF-8 and back; ill-formed sequences (an unpaired surrogate, invalid UTF-8)
// become U+FFFD.
std::string utf8_depuis_utf16(std::wstring_view texte);
std::wstring utf16_depuis_utf8(std::string_view texte);

// `texte` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string remplacer_utf8_invalide(std::string_view texte);

// Whether `texte` is valid UTF-8 as a whole.
bool est_utf8_valide(std::string_view texte);

}  // namespace lanceur
