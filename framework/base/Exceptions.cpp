/*
 * Builds the assertion message from module and line, and gives Abort and AssertionFailed their
 * throwing bodies.
 */
#include "framework/base/Exceptions.h"

EAssertionFailed::EAssertionFailed(std::string module, int line)
    : Exception("Assertion failure (" + module + ", line " + std::to_string(line) + ")"),
      FModule(std::move(module)), FLine(line) {}

void Abort() {
  throw EAbort();
}

void AssertionFailed(const char* module, int line) {
  throw EAssertionFailed(module, line);
}
