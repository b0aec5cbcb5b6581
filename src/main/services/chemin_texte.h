// Paths shown to the player or written into JSON: the path's bytes as UTF-8,
// every invalid sequence replaced by U+FFFD. The path itself keeps its bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lanceur {

std::string texte_chemin(const std::filesystem::path& chemin);

// `texte` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string remplacer_utf8_invalide(std::string_view texte);

// Whether `texte` is valid UTF-8 as a whole.
bool est_utf8_valide(std::string_view texte);

}  // namespace lanceur
