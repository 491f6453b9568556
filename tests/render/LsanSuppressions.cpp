// Leak-check suppressions for the render tests under the sanitizers: the D-Bus connection
// that SDL's video start-up opens lives until exit and is never freed, and the software GL
// driver keeps one small allocation of its own once the per-material programs have drawn.
// Nothing of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:swrast_dri.so\n"; }
