// A path's trailing separators, which make the system follow a link at the
// end of the path and make two texts of one folder differ.
#pragma once

#include <filesystem>

namespace lanceur {

// `chemin` without its trailing separators; a root stays whole.
std::filesystem::path sans_separateur_final(const std::filesystem::path& chemin);

}  // namespace lanceur
