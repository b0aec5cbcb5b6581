// The multiplayer server's status. Online is judged by the status file's own
// timestamp `maj` against the `Date` header of the same response: the web
// server's clock is the reference, never the player's. Never fails: every
// problem gives the offline record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lanceur {

struct EtatServeur {
  bool en_ligne = false;
  std::uint64_t joueurs = 0;
  std::uint64_t joueurs_max = 0;
  std::optional<std::string> version;
  std::optional<std::int64_t> ecart;  // Date minus maj, in seconds

  bool operator==(const EtatServeur&) const = default;
};

inline constexpr std::int64_t ECART_EN_LIGNE_MIN = -299;
inline constexpr std::int64_t ECART_EN_LIGNE_MAX = 29;
// The status is a handful of members; a longer body reads as offline.
inline constexpr std::uint64_t PLAFOND_ETAT_SERVEUR = 1 << 20;

// Fetches "serveur.json" with the quick client.
EtatServeur lire_etat_serveur();

// The record from a status body, given the response's Date header when it had
// one (the raw header text; anything but visible ASCII and tabs counts as no
// date).
EtatServeur interpreter_etat_serveur(const std::optional<std::string>& entete_date, std::string_view corps);

// {"en_ligne":..,"joueurs":..,"joueurs_max":..,"version":..,"ecart":..}
std::string ecrire_etat_serveur(const EtatServeur& etat);

}  // namespace lanceur
