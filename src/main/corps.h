// The bodies of the commands that work on the game folder. Each loads its
// own folder context (none is kept between commands) and hands back the
// operation's result or its error text unchanged; the three that change the
// game folder refuse first while the game the launcher started still runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dossiers/plan_deplacement.h"
#include "installation/etat.h"
#include "main/hote/hote.h"
#include "main/services/langue.h"
#include "main/services/resultat.h"

namespace lanceur {

// The running check is made only once the context is loaded, and its answer
// spares the process scan.
Resultat<EtatJeu> corps_etat(Hote& application);
Resultat<Apercu> corps_apercu(Hote& application);

// The installed version, or the update's refusal while the launched game runs.
Resultat<std::string> corps_installer(Hote& application, bool reparer);

// No running check and no context beforehand: the folder change refuses on
// its own once the game is installed.
Resultat<void> corps_regler_dossier(Hote& application, const std::optional<std::string>& parent);

Resultat<PlanDeplacement> corps_examiner_deplacement(Hote& application, const std::string& parent);

// The closing sentence of the move. Never forces a copy.
Resultat<std::string> corps_deplacer(Hote& application, const std::string& parent);

// The bytes freed.
Resultat<std::uint64_t> corps_desinstaller(Hote& application);

}  // namespace lanceur
