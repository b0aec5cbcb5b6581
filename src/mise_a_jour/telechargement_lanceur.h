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

inline constexpr Paire MSG_MAJ_LANCEUR_ABSENTE{
    "the new launcher version is no longer online, try again later",
    "la nouvelle version du lanceur n'est plus en ligne, réessaie plus tard"};
inline constexpr Paire MSG_DOSSIER_TEMPORAIRE{"temporary folder failed ({})",
                                              "dossier temporaire impossible ({})"};
inline constexpr Paire MSG_TELECHARGEMENT_INTERROMPU{"download interrupted ({})",
                                                     "téléchargement interrompu ({})"};
inline constexpr Paire MSG_MAUVAISE_TAILLE{"the downloaded file has the wrong size",
                                           "le fichier reçu n'a pas la bonne taille"};
inline constexpr Paire MSG_FICHIER_RECU_ABIME{"the downloaded file is damaged", "le fichier reçu est abîmé"};
inline constexpr Paire MSG_FICHIER_ENREGISTRE_ABIME{"the saved file is damaged",
                                                    "le fichier enregistré est abîmé"};
inline constexpr Paire MSG_MAJ_NE_DEMARRE_PAS{"the update doesn't start ({})",
                                              "la mise à jour ne démarre pas ({})"};

// "can't write the file ({})" with the error's own text (never the short
// phrases of decrire_erreur_fichier).
std::string message_ecriture_impossible_brut(const std::error_code& erreur);

// Saves the installer named by `maj` into `dossier` (created when missing)
// and gives the saved file's path.
Resultat<std::filesystem::path> telecharger_lanceur(const MiseAJourLanceur& maj,
                                                    const std::filesystem::path& dossier);

}  // namespace lanceur
