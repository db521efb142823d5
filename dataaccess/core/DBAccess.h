#pragma once
// The database-neutral components of the data-access library. For now the unit
// holds the library's database error; the connection component and the wait
// cursor join it later.

#include "framework/base/Exceptions.h"

#include <string>

// A database error raised by the library or passed up from a driver, with the
// driver's error code (the Oracle error number for the Oracle driver).
class EDAError : public EDatabaseError {
public:
  EDAError(int ErrorCode, std::string Message);

  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};
