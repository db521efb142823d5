#include "dataaccess/core/DBAccess.h"

#include <utility>

EDAError::EDAError(int ErrorCode, std::string Message)
    : EDatabaseError(std::move(Message)), FErrorCode(ErrorCode) {}
