/*
 * Reads and writes the 22-byte OCINumber in the layout ClientValues.h describes: a form byte, an
 * 8-byte payload copied in the machine's order, then zeros. Each writer clears all 22 bytes before
 * it stores, so every number it makes passes the readers' checks. The readers refuse a nonzero
 * tail, an unknown form or a non-finite real with ORA-22060.
 */
#include "oci-emulator/oci/ClientValues.h"

#include "oci-emulator/server/Errors.h"

#include <cmath>
#include <cstring>

namespace {

enum : ub1 { FormZero = 0, FormInteger = 1, FormReal = 2 };
constexpr std::size_t ValueOffset = 1;

// The payload starts at byte 1, so it is copied out rather than read through a cast, which would
// not be aligned for an int64 or a double.
template <class T> T Payload(const OCINumber& number) {
  T value;
  std::memcpy(&value, number.OCINumberPart + ValueOffset, sizeof value);
  return value;
}

template <class T> void Store(ub1 form, T value, OCINumber& number) {
  std::memset(number.OCINumberPart, 0, sizeof number.OCINumberPart);
  number.OCINumberPart[0] = form;
  std::memcpy(number.OCINumberPart + ValueOffset, &value, sizeof value);
}

// With an 8-byte double the check starts at byte 9, so bytes 9 to 21 must all be zero.
void CheckTail(const OCINumber& number) {
  for (std::size_t i = ValueOffset + sizeof(double); i < sizeof number.OCINumberPart; ++i)
    if (number.OCINumberPart[i] != 0) throw EOciError(OraInvalidNumberValue);
}

} // namespace

void NumberFromInteger(std::int64_t value, OCINumber& number) {
  Store(FormInteger, value, number);
}

void NumberFromReal(double value, OCINumber& number) {
  if (!std::isfinite(value)) throw EOciError(OraNumericOverflow);
  Store(FormReal, value, number);
}

double NumberAsReal(const OCINumber& number) {
  CheckTail(number);
  switch (number.OCINumberPart[0]) {
  case FormZero:
    // Form 0 is a zero only when its payload is zero too, which 22 zero bytes satisfy.
    if (Payload<std::int64_t>(number) != 0) break;
    return 0;
  case FormInteger:
    return static_cast<double>(Payload<std::int64_t>(number));
  case FormReal: {
    const double value = Payload<double>(number);
    if (!std::isfinite(value)) break;
    return value;
  }
  default:
    break;
  }
  throw EOciError(OraInvalidNumberValue);
}

std::int64_t NumberAsInteger(const OCINumber& number) {
  // The integer form skips the double, so a value above 2^53 comes back exact.
  if (number.OCINumberPart[0] == FormInteger) {
    CheckTail(number);
    return Payload<std::int64_t>(number);
  }
  // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; the bound 9.2e18
  // lies just below 2^63 (about 9.22e18), which keeps the cast in range.
  const double value = std::round(NumberAsReal(number));
  if (std::fabs(value) >= 9.2e18) throw EOciError(OraNumberOverflow);
  return static_cast<std::int64_t>(value);
}

bool NumberIsInteger(const OCINumber& number) {
  return number.OCINumberPart[0] == FormZero || number.OCINumberPart[0] == FormInteger;
}
