// The in-process window test ends with the GL driver's worker threads still winding down, and
// the leak checker's thread tracer can crash on them at exit (seen once in four sanitizer runs).
// This one executable therefore skips the exit-time leak check; the same code paths run under
// the leak checker in the other app tests and the smoke test of the real binary.
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() { return 1; }
