// Whether the game server publishes a newer launcher. The published record is
// validated against fixed limits before anything of it is trusted; every
// failure reads as "no update", silently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/services/version.h"

namespace lanceur {

inline constexpr std::size_t LONGUEUR_MAX_FICHIER_LANCEUR = 100;
inline constexpr std::uint64_t TAILLE_MAX_LANCEUR = 500'000'000;
// The published record is four short fields; a longer body is unreadable.
inline constexpr std::uint64_t PLAFOND_VERSION_LANCEUR = 1 << 20;

// "lanceur/version.json" as published.
struct VersionLanceur {
  std::string version;
  std::string fichier;
  std::string sha256;
  std::uint64_t taille = 0;

  bool operator==(const VersionLanceur&) const = default;
};

// The record read by the strict record rules, or nothing.
std::optional<VersionLanceur> version_lanceur_depuis_json(std::string_view texte);

// A newer launcher that passed every check. `fichier` and `sha256` (lower
// case) stay in the host: only version, taille and actuelle reach the page.
struct MiseAJourLanceur {
  std::string version;
  std::uint64_t taille = 0;
  std::string actuelle;
  std::string fichier;
  std::string sha256;

  bool operator==(const MiseAJourLanceur&) const = default;
};

// Fetches and checks the published record with the quick client.
std::optional<MiseAJourLanceur> chercher_mise_a_jour_lanceur(std::string_view actuelle);

// The validation steps alone, on a record already read.
std::optional<MiseAJourLanceur> valider_version_lanceur(const VersionLanceur& publie,
                                                        std::string_view actuelle);

// The numbers of a version: white space trimmed, leading "v" dropped, any
// "-" or "+" suffix ignored, "." separated pieces; a piece that is not all
// digits or does not fit in 64 bits counts 0. Never empty.
std::vector<std::uint64_t> decouper_version(std::string_view version);

// Whether `a` is strictly newer than `b`; missing positions count 0.
bool version_plus_recente(std::string_view a, std::string_view b);

// Whether `nom` holds anything but ASCII letters, digits, "-", "_" and ".".
bool a_caractere_interdit(std::string_view nom);

// {"version":..,"taille":..,"actuelle":..}
std::string ecrire_mise_a_jour_lanceur(const MiseAJourLanceur& maj);

}  // namespace lanceur
