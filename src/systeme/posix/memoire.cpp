#include "systeme/memoire.h"

#include <cstdlib>  // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lanceur {

void partager_un_seul_tas() {
#if defined(__GLIBC__)
  // Other C libraries keep no heap per thread to begin with.
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace lanceur
