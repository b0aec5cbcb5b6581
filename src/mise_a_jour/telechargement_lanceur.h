// Downloading the newer launcher's installer. It is held in memory and
// checked for size and SHA-256 before anything is written, then written under
// "<fichier>.part", renamed, and hashed again from disk.
#pragma once

#include <filesystem>
#include <system_error>

#include "main/services/langue.h"
#include "main/services/resultat.h"
#include "mise_a_jour/version_lanceur.h"

namespace lanceur {

inline constexpr Paire MSG_DOSSIER_TEMPORAIRE{"temporary folder failed ({})",
                                              "dossier temporaire impossible ({})"};

// "can't write the file ({})" with the error's own text (never the short
// phrases of decrire_erreur_fichier).
std::string message_ecriture_impossible_brut(const std::error_code& erreur);

// Saves the installer named by `maj` into `dossier` (created when missing)
// and gives the saved file's path.
Resultat<std::filesystem::path> telecharger_lanceur(const MiseAJourLanceur& maj,
                                                    const std::filesystem::path& dossier);

}  // namespace lanceur
