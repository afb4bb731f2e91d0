// Linked into every fuzz target and replay binary.  The font configuration
// keeps a few blocks of its parsed settings that it never frees (any input
// that draws text reaches it); they are its own, not a leak of the code
// under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
