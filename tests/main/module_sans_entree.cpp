// A loadable library without the window shell's entry point.
extern "C" int module_sans_entree() { return 0; }
