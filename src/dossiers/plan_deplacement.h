// What a move would do before the player confirms it: where the game goes,
// whether it is a rename on one volume or a copy to another, the game's size
// and the free space there, or the sentence that refuses the move. The move
// itself starts from the same plan.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "dossiers/contexte.h"
#include "main/services/langue.h"
#include "main/services/resultat.h"

namespace lanceur {

struct PlanDeplacement {
  std::string destination;  // display text of chemin_destination
  bool copie = false;       // the parent lies on another volume than the game
  std::uint64_t taille = 0;
  // Free room on the parent's volume, counting as free what an unfinished
  // copy in the destination holds (the move clears it first).
  std::optional<std::uint64_t> libre;
  std::filesystem::path chemin_destination;  // never written out
};

inline constexpr Paire MSG_PLACE_INSUFFISANTE{"Not enough space on this drive: {} needed, {} left.",
                                              "Pas assez de place sur ce disque : il faut {}, il reste {}."};
inline constexpr Paire MSG_RIEN_A_DEPLACER{"The game isn't installed: there is nothing to move.",
                                           "Le jeu n'est pas installé : il n'y a rien à déplacer."};

// Only reads, apart from the write probe of the parent.
Resultat<PlanDeplacement> planifier_deplacement(const ContexteDossiers& contexte,
                                                const std::filesystem::path& parent);

// {"destination":...,"copie":...,"taille":...,"libre":...}, compact.
std::string ecrire_plan_deplacement(const PlanDeplacement& plan);

}  // namespace lanceur
