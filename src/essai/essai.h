// The test command line: one launcher operation run without a window, its
// progress and result printed on standard output one line each, the outcome
// told by the exit code (0 success, 1 failure, 2 fewer than two arguments).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "main/services/progression.h"

namespace lanceur {

inline constexpr std::string_view USAGE_ESSAI =
    "usage : --essai <dossier> etat | apercu | installer | reparer | dossier <parent>|defaut | "
    "examiner <parent> | deplacer <parent> [--copie] | desinstaller | serveur | "
    "lanceur [<version actuelle>] | lanceur-telecharger <dossier>";

// `arguments` are the texts after the switch: the data folder, the
// subcommand, its parameter, then "--copie" for a move. Runs on the calling
// thread and blocks until the operation ends.
int executer_essai(const std::vector<std::string>& arguments);

// The progress sink's callback: one "PROGRESSION <etape> <fait> / <total>".
void imprimer_progression(Progression p);

}  // namespace lanceur
