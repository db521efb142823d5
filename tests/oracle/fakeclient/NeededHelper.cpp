// The libraries the needing fake client needs (tests/oracle/CMakeLists.txt):
// built once as the core, and once as the helper that needs the core.

extern "C" {
#ifdef NEEDED_HELPER_CORE
void FakeClientNeededCore() {}
#else
void FakeClientNeededCore();
void FakeClientNeededHelper() {
  FakeClientNeededCore();
}
#endif
}
