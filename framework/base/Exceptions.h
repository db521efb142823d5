#pragma once
// The exception family every layer raises. Messages are shown to the user as
// they stand, so they are kept exactly as the libraries word them.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}

  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// The silent abort: ends an operation without anything being shown.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};

class EConvertError : public Exception {
public:
  using Exception::Exception;
};

class EDatabaseError : public Exception {
public:
  using Exception::Exception;
};

// A broken internal invariant. The message reads
// "Assertion failure (<module>, line <n>)".
class EAssertionFailed : public Exception {
public:
  EAssertionFailed(std::string module, int line);

  const std::string& Module() const noexcept { return FModule; }
  int Line() const noexcept { return FLine; }

private:
  std::string FModule;
  int FLine;
};

[[noreturn]] void Abort();
[[noreturn]] void AssertionFailed(const char* module, int line);

// Checks an internal invariant of a unit; on failure throws EAssertionFailed
// naming the unit and the line. Never compiled out.
#define QV_ASSERT(condition, module)                                                                         \
  ((condition) ? static_cast<void>(0) : ::AssertionFailed(module, __LINE__))
