#include "systeme/sortie_standard.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace lanceur {

void proteger_sortie_standard() {
  // A window program started without redirection has no standard streams;
  // the C library's descriptors 0 to 2 are then free, and the next file
  // opened through it would take one of them.
  const struct {
    int descripteur;
    std::FILE* flux;
    const wchar_t* mode;
  } flux[] = {{0, stdin, L"rb"}, {1, stdout, L"wb"}, {2, stderr, L"wb"}};
  for (const auto& f : flux) {
    if (::_get_osfhandle(f.descripteur) == -1) {
      (void)::_wfreopen(L"NUL", f.mode, f.flux);
    }
    // Lines end with a line feed alone, as everywhere else: no CR added.
    ::_setmode(f.descripteur, _O_BINARY);
  }
  // The lines are UTF-8; a console shows them as such.
  ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace lanceur
