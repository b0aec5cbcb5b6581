// The player's choice of where the game will go, before it is installed.
// Once it is installed the folder only changes by a move.
#pragma once

#include <filesystem>
#include <optional>

#include "dossiers/contexte.h"
#include "main/services/langue.h"
#include "main/services/resultat.h"

namespace lanceur {

inline constexpr Paire MSG_DEJA_INSTALLE{
    "The game is already installed. To put it somewhere else, use \u201cMove the game\u2026\u201d in Tools.",
    "Le jeu est déjà installé. Pour le mettre ailleurs, utilise « Déplacer le jeu\u2026 » dans Outils."};

// Checks the game folder made from `parent` (no parent: the default folder),
// deletes the previous folder when the launcher made it and nothing was ever
// installed there, saves the choice and returns a fresh context.
Resultat<ContexteDossiers> changer_dossier_jeu(const std::filesystem::path& donnees,
                                               const std::optional<std::filesystem::path>& parent);

}  // namespace lanceur
