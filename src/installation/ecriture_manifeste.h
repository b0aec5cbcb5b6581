// The written form of the installed-manifest copy and its temporary name.
#pragma once

#include <filesystem>
#include <string>

#include "installation/manifeste.h"

namespace lanceur {

// Compact UTF-8 JSON, keys in declaration order, strings escaped by
// `ecrire_chaine_json`, unsigned numbers in plain decimal, no byte-order mark
// and no final line break. Read back by `manifeste_depuis_json`, it gives
// the same record.
std::string serialiser_manifeste(const Manifeste& manifeste);

// `chemin` with its extension replaced by "json.nouveau":
// lanceur-version.json -> lanceur-version.json.nouveau.
std::filesystem::path chemin_json_nouveau(const std::filesystem::path& chemin);

}  // namespace lanceur
