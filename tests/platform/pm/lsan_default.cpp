// LeakSanitizer's built-in suppressions for this suite, so a plain ctest run
// matches scripts/test: fontconfig (third-party) keeps its caches of the
// fonts Qt asked for until exit. Never our own frames.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
