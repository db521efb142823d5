/*
 * Turns an OCI status into an Oracle error number and text: Check lets only OCI_SUCCESS pass,
 * RaiseOraError asks GetOraError and throws EOraError, and GetOraError reads the error handle's
 * record for the statuses that leave one and names the others itself. GetOraError first raises
 * through CheckOCI80 unless the process-wide call style is OCI 8.
 */
#include "dataaccess/oracle/OraCall.h"

#include "dataaccess/oracle/OraError.h"
#include "framework/base/Exceptions.h"
#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"

#include <cstdint>
#include <cstring>

namespace {

int WithoutSign(sb4 code) {
  return code < 0 ? static_cast<int>(-static_cast<std::int64_t>(code)) : code;
}

// The error record of statuses that leave one in the error handle.
int ReadErrorRecord(sword status, std::string& Msg, OCIError* errorHandle) {
  // The status seeds the number, so a lookup that fills in none still reports the status.
  sb4 code = status;
  OraText buffer[OraErrorTextSize] = {};
  const sword result =
      OCIEntryPoints.OCIErrorGet(errorHandle, 1, nullptr, &code, buffer, OraErrorTextSize, OCI_HTYPE_ERROR);
  Msg = OraErrorBufferText(buffer);
  switch (result) {
  case OCI_SUCCESS:
    if (Msg.empty()) Msg = "ORA-" + std::to_string(code);
    break;
  case OCI_ERROR: {
    // The client did not fill in the number, but its text may still name it.
    int number = 0;
    // For "ORA-01017: ..." the five characters "01017" replace the number when they parse as one.
    if (Msg.starts_with("ORA-") && TryStrToInt(std::string_view(Msg).substr(4, 5), number)) code = number;
    break;
  }
  case OCI_SUCCESS_WITH_INFO:
    Msg = "OCI_SUCCESS_WITH_INFO";
    break;
  case OCI_NO_DATA:
    Msg = "OCI_NO_DATA";
    break;
  default:
    break;
  }
  return WithoutSign(code);
}

} // namespace

std::string OraErrorBufferText(const OraText (&Buffer)[OraErrorTextSize]) {
  const char* text = reinterpret_cast<const char*>(Buffer);
  // strnlen stops at the buffer's end when the client left no zero byte.
  return std::string(text, ::strnlen(text, sizeof Buffer));
}

void RaiseError(const std::string& Msg) {
  throw Exception(Msg);
}

int GetOraError(sword Status, std::string& Msg, OCIError* ErrorHandle) {
  CheckOCI80();
  switch (Status) {
  case OCI_SUCCESS:
    return 0;
  case OCI_SUCCESS_WITH_INFO:
  case OCI_NO_DATA:
  case OCI_ERROR:
    return ReadErrorRecord(Status, Msg, ErrorHandle ? ErrorHandle : hOCIError());
  case OCI_NEED_DATA:
    Msg = "OCI_NEED_DATA";
    return OCI_NEED_DATA;
  case OCI_INVALID_HANDLE:
    Msg = "OCI_INVALID_HANDLE";
    return 2;
  default:
    Msg = "Unknown error: ORA-" + std::to_string(Status);
    return WithoutSign(Status);
  }
}

int GetOraErrorCode(sword Status, OCIError* ErrorHandle) {
  std::string ignored;
  return GetOraError(Status, ignored, ErrorHandle);
}

void RaiseOraError(sword Status, OCIError* ErrorHandle) {
  std::string message;
  const int code = GetOraError(Status, message, ErrorHandle);
  // The lookup comes before this return, so a success with information still needs OCI 8 and still
  // reads the handle's record.
  if (Status == OCI_SUCCESS_WITH_INFO) return;
  throw EOraError(code, TrimRight(message));
}

void Check(sword Status, OCIError* ErrorHandle) {
  if (Status != OCI_SUCCESS) RaiseOraError(Status, ErrorHandle);
}
