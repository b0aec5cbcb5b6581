// Reading the publication records from JSON text by the strict record rules
// (main/services/lecture_json.h), and reading the installed-manifest copy.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "installation/manifeste.h"
#include "main/services/lecture_json.h"

namespace lanceur {

// The field descriptions, in declaration order, for records that embed these.
const DescriptionJson<VersionServeur>& description_version_serveur();
const DescriptionJson<Morceau>& description_morceau();
const DescriptionJson<Fichier>& description_fichier();
const DescriptionJson<Manifeste>& description_manifeste();

// The whole record, or nothing when the text breaks any rule. Nothing of the
// content is tested (piece hashes included): the server reader does that.
std::optional<VersionServeur> version_serveur_depuis_json(std::string_view texte);
std::optional<Manifeste> manifeste_depuis_json(std::string_view texte);

// The installed copy at `chemin`, or nothing when it is missing, unreadable,
// not valid UTF-8 or refused by the rules. Never an error, never a message,
// and the file is never touched.
std::optional<Manifeste> lire_manifeste_local(const std::filesystem::path& chemin);

}  // namespace lanceur
