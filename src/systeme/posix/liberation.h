// Private to the POSIX backend: deferred deletion inside a folder open as a
// descriptor, for the tree deletion's walk.
#pragma once

#include <system_error>

#include "systeme/liberation_differee.h"

namespace lanceur::posix {

class AccesLiberation {
 public:
  // unlinkat(dossier, nom, 0), its space given back by `liberation`: the
  // unlink's own error (EISDIR for a folder), nothing at the path included.
  static std::error_code supprimer_dans(LiberationDifferee& liberation, int dossier, const char* nom);
};

}  // namespace lanceur::posix
