// Leak-check suppressions for the app tests under the sanitizers: the D-Bus connection that
// SDL's video start-up opens lives until exit and is never freed. Nothing of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
