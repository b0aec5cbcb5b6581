// An installed game whose program is the stand-in: the installed-manifest
// copy naming `executable`, the marker, and the stand-in copied there.
#pragma once

#include <filesystem>
#include <string>

#include "dossiers/contexte.h"
#include "installation/ecriture_manifeste.h"
#include "support/dossier_temporaire.h"
#include "support/temoin.h"

namespace lanceur::test {

inline void ecrire_manifeste_installe(const std::filesystem::path& dossier_jeu,
                                      const std::string& executable) {
  Manifeste manifeste;
  manifeste.jeu = "Cloudmere";
  manifeste.version = "1.0.0";
  manifeste.date = "2026-12-01";
  manifeste.executable = executable;
  ecrire_fichier(dossier_jeu / NOM_MANIFESTE_LOCAL, serialiser_manifeste(manifeste));
  ecrire_fichier(dossier_jeu / NOM_MARQUEUR, TEXTE_MARQUEUR);
}

// The game's program path.
inline std::filesystem::path installer_jeu_temoin(const std::filesystem::path& dossier_jeu,
                                                  const std::string& executable = "bin/Cloudmere") {
  ecrire_manifeste_installe(dossier_jeu, executable);
  const std::filesystem::path programme = dossier_jeu / executable;
  installer_temoin(programme);
  return programme;
}

}  // namespace lanceur::test
