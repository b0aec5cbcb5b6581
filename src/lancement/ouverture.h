// Showing the game folder in the file manager: the folder itself or its
// nearest existing parent, handed to programme_gestionnaire_fichiers() as
// one argument.
#pragma once

#include "main/hote/hote.h"
#include "main/services/resultat.h"

namespace lanceur {

// The body of `ouvrir_dossier`, run on the window's thread: never waits for
// the file manager. A failed start answers the error's own text.
Resultat<void> ouvrir_dossier(Hote& application);

}  // namespace lanceur
