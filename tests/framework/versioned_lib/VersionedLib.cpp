// A shared library that exists only to carry a version block for the tests of
// the version reader and of run-time loading.
extern "C" int VersionedLibAnswer() {
  return 42;
}
