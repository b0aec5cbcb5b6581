// Publishing a game on a test game server tree: from a folder of game files,
// the pieces under "morceaux/", the manifest and "version.json" that names it.
// Pieces are content-addressed, so successive publications can share one tree
// and an update only adds the pieces that changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "installation/manifeste.h"
#include "main/services/resultat.h"
#include "publication/decoupage.h"

namespace lanceur {

struct OptionsPublication {
  std::string version;  // required
  std::string jeu = "Cloudmere";
  // The game's program as a manifest path ("bin/Jeu.exe"); it must be one of
  // the published files. Empty: the only file whose name ends in ".exe" (any
  // case), an error when there is none or several.
  std::string executable;
  std::optional<std::string> date;  // none: the present time, 2026-12-21T11:10:41Z
  // The manifest's name in the tree; none: "manifeste-<version>.json".
  std::optional<std::string> nom_manifeste;
  int niveau = 3;  // zstd level
  TaillesMorceaux tailles;
};

struct Publication {
  VersionServeur version;
  Manifeste manifeste;
  std::uint64_t morceaux_ecrits = 0;  // new piece files written in the tree
  std::uint64_t morceaux_repris = 0;  // pieces already in the tree (or twice in this game)
};

// Publishes every regular file under `source` (sorted by path, "/" between
// components) into the tree `destination`, created when missing. The pieces
// and the manifest are written first and "version.json" last, each by a
// rename, so a server reading the tree meanwhile never sees a version record
// that names a missing manifest or a half-written file. A piece file already
// present is kept as it is; its size on disk is its `z`.
Resultat<Publication> publier(const std::filesystem::path& source, const std::filesystem::path& destination,
                              const OptionsPublication& options);

// "morceaux/<first two characters of h>/<h>.zst", relative to the tree.
std::string chemin_morceau(const std::string& h);

}  // namespace lanceur
