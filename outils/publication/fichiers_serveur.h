// The other files that a game server publishes beside the game: the news, the
// multiplayer status and the launcher's own record with its installer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/services/resultat.h"
#include "mise_a_jour/version_lanceur.h"

namespace lanceur {

// "nouvelles.json": the bytes given, unchanged (any JSON, or not JSON at all
// for tests of a damaged file).
Resultat<void> ecrire_nouvelles(const std::filesystem::path& arbre, std::string_view contenu);

// The members of "serveur.json"; an absent member is left out of the file.
struct StatutMultijoueur {
  std::optional<std::int64_t> maj;  // Unix time of the status's last update
  std::optional<std::uint64_t> joueurs;
  std::optional<std::uint64_t> joueurs_max;
  std::optional<std::string> version;
};

// {"maj":..,"joueurs":..,"joueurs_max":..,"version":..}, compact.
std::string texte_statut_multijoueur(const StatutMultijoueur& statut);
Resultat<void> ecrire_statut_multijoueur(const std::filesystem::path& arbre, const StatutMultijoueur& statut);

// Copies `installateur` to "lanceur/<its file name>" and writes
// "lanceur/version.json" with `version`, that name, the file's SHA-256 (lower
// case) and size. Returns the record written.
Resultat<VersionLanceur> publier_lanceur(const std::filesystem::path& arbre,
                                         const std::filesystem::path& installateur, std::string_view version);

// {"version":..,"fichier":..,"sha256":..,"taille":..}, compact.
std::string texte_version_lanceur(const VersionLanceur& version);

}  // namespace lanceur
