// Installing, updating and repairing the game in the folder of a context:
// checks, planning and the free-space check, the folder made ready, the
// download phase, the rebuild and its swap (reconstruction.h), the removal
// of the files the new manifest no longer lists, the installed-manifest copy
// and the removal of the piece cache. Returns the installed manifest's
// version. The readers and the writes hold a fixed amount of bytes, each
// download worker one piece: memory does not grow with the game's size.
#pragma once

#include <string>

#include "dossiers/contexte.h"
#include "installation/reconstruction.h"
#include "installation/telechargement.h"
#include "main/services/langue.h"
#include "main/services/progression.h"
#include "main/services/resultat.h"

namespace lanceur {

// Also the refusal of the install command while the launched game runs.
inline constexpr Paire MSG_FERMER_LE_JEU{"Close the game to update it.",
                                         "Ferme le jeu pour le mettre à jour."};

// `attente` is how download workers pause between attempts (2, 4, 6 s).
// `lecteurs` is the number of threads that read pieces ahead of the rebuild's
// writer; with 0 the writer does everything alone, with no thread beside it.
// The outcome does not depend on it.
Resultat<std::string> installer_jeu(const ContexteDossiers& contexte, SuiviProgression& suivi, bool reparer,
                                    const Attente& attente = attendre_vraiment,
                                    int lecteurs = LECTEURS_ANTICIPES);

}  // namespace lanceur
