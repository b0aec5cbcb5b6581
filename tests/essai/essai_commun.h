// Running the built `lanceur` in test mode, as a script would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/processus_test.h"

namespace lanceur::test {

inline const std::filesystem::path PROGRAMME_LANCEUR{LANCEUR_PROGRAMME};

inline constexpr std::string_view USAGE =
    "usage : --essai <dossier> etat | apercu | installer | reparer | dossier <parent>|defaut | examiner "
    "<parent> | "
    "deplacer <parent> [--copie] | desinstaller | serveur | lanceur [<version actuelle>] | "
    "lanceur-telecharger <dossier>";

// `lanceur --essai arguments...`; LANCEUR_SERVEUR is removed unless the
// options set it, so the caller's environment never leaks in.
inline ResultatProcessus essai(std::vector<std::string> arguments, OptionsProcessus options = {}) {
  options.environnement.try_emplace("LANCEUR_SERVEUR", std::nullopt);
  arguments.insert(arguments.begin(), "--essai");
  return lancer_processus(PROGRAMME_LANCEUR, arguments, options);
}

}  // namespace lanceur::test
