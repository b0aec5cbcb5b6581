// Test tool: asks an X11 window to close as a window manager does when the
// user clicks its close button (a WM_DELETE_WINDOW client message).
//   fermer_fenetre WINDOW-ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* affichage = XOpenDisplay(nullptr);
  if (affichage == nullptr) return 1;
  const Window fenetre = std::strtoul(argv[1], nullptr, 0);
  XEvent evenement{};
  evenement.xclient.type = ClientMessage;
  evenement.xclient.window = fenetre;
  evenement.xclient.message_type = XInternAtom(affichage, "WM_PROTOCOLS", False);
  evenement.xclient.format = 32;
  evenement.xclient.data.l[0] = static_cast<long>(XInternAtom(affichage, "WM_DELETE_WINDOW", False));
  evenement.xclient.data.l[1] = CurrentTime;
  XSendEvent(affichage, fenetre, False, NoEventMask, &evenement);
  XSync(affichage, False);
  XCloseDisplay(affichage);
  return 0;
}
