#pragma once
// The Oracle error: a database error whose code is the Oracle error number
// (always positive, for example 1403) and whose message is the client's text
// without trailing blanks and line ends.

#include "dataaccess/core/DBAccess.h"

#include <string>

class EOraError : public EDAError {
public:
  EOraError(int ErrorCode, std::string Message);
};
