// Leak-check suppressions for the music tests under the sanitizers: FluidSynth's and glib's
// one-time start-up allocations (type registry, settings defaults) live until exit.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libfluidsynth.so\n"; }
