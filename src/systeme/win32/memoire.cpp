#include "systeme/memoire.h"

namespace lanceur {

// The C runtime allocates from one heap that every thread shares.
void partager_un_seul_tas() {}

}  // namespace lanceur
