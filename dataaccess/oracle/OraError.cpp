/*
 * Builds the Oracle error by passing its code and message to the database error base.
 */
#include "dataaccess/oracle/OraError.h"

#include <utility>

EOraError::EOraError(int ErrorCode, std::string Message) : EDAError(ErrorCode, std::move(Message)) {}
