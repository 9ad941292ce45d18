// Default options of the sanitizer runtimes, linked into every executable of a sanitized
// build so that the test suite behaves the same whatever the caller's environment
// (ASAN_OPTIONS and UBSAN_OPTIONS still override them).
//
// abort_on_error: a finding ends the process with SIGABRT. A plain exit code 1 would look
// like a diagnosed user error to the tests that expect exit code 1 or run the compiler under
// `not`; a signal is a failure to both.
// detect_leaks: kept on. Every table of the compiler lives in a process-wide container that
// is still reachable (or destroyed) at exit, so a report means memory that was really lost.

extern "C" const char* __asan_default_options() {
  return "abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1";
}

extern "C" const char* __ubsan_default_options() {
  return "abort_on_error=1:halt_on_error=1:print_stacktrace=1";
}
