// The exported entry points of the client's value forms: strings, numbers and
// dates (ClientValues.h).

#include "oci-emulator/oci/ObjectCache.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/oci/PackedValues.h"
#include "oci-emulator/server/Storage.h"

#include <cstring>
#include <limits>

namespace {

// An integer of the client's width and sign, read or checked to fit.
std::int64_t IntegerFrom(const void* from, uword length, bool isSigned) {
  // Each case reads exactly `length` bytes, and the sign flag decides how those same bytes are
  // read: a 1-byte 0xFF gives 255 when unsigned and -1 when signed.
  switch (length) {
  case 1:
    return isSigned ? std::int64_t{ReadValue<std::int8_t>(from)}
                    : std::int64_t{ReadValue<std::uint8_t>(from)};
  case 2:
    return isSigned ? std::int64_t{ReadValue<std::int16_t>(from)}
                    : std::int64_t{ReadValue<std::uint16_t>(from)};
  case 4:
    return isSigned ? std::int64_t{ReadValue<std::int32_t>(from)}
                    : std::int64_t{ReadValue<std::uint32_t>(from)};
  case 8: {
    if (isSigned) return ReadValue<std::int64_t>(from);
    const std::uint64_t value = ReadValue<std::uint64_t>(from);
    // Only an unsigned 8-byte value can lie outside the 64-bit signed range, so anything above
    // 9223372036854775807 raises the overflow error instead of wrapping to a negative number.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw EOciError(OraNumberOverflow);
    return static_cast<std::int64_t>(value);
  }
  // Any width other than 1, 2, 4 or 8, such as 3, is rejected as a bad mode.
  default:
    throw EOciError(OraBadMode);
  }
}

template <class T> void WriteChecked(void* to, std::int64_t value) {
  // The lower bound is compared in signed form and the upper bound in unsigned form, so that the
  // maximum of a 64-bit unsigned T is not wrapped. The value > 0 test keeps negatives out of the
  // unsigned cast. For example, 300 into uint8_t exceeds 255 and throws, and -1 into uint16_t is
  // below 0 and throws.
  if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      (value > 0 &&
       static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
    throw EOciError(OraNumberOverflow);
  WriteValue(to, static_cast<T>(value));
}

void IntegerTo(std::int64_t value, uword length, bool isSigned, void* to) {
  switch (length) {
  case 1:
    return isSigned ? WriteChecked<std::int8_t>(to, value) : WriteChecked<std::uint8_t>(to, value);
  case 2:
    return isSigned ? WriteChecked<std::int16_t>(to, value) : WriteChecked<std::uint16_t>(to, value);
  case 4:
    return isSigned ? WriteChecked<std::int32_t>(to, value) : WriteChecked<std::uint32_t>(to, value);
  case 8:
    // A signed 8-byte target holds any int64_t, so it is written unchecked; an unsigned 8-byte
    // target still rejects negatives.
    return isSigned ? WriteValue(to, value) : WriteChecked<std::uint64_t>(to, value);
  default:
    throw EOciError(OraBadMode);
  }
}

} // namespace

extern "C" {

sword OCIStringAssignText(OCIEnv* env, OCIError* err, const OraText* rhs, ub4 rhs_len, OCIString** lhs) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    // A nil rhs is accepted only with length 0, which yields an empty string; a nil lhs slot is an
    // error.
    if (lhs == nullptr || (rhs == nullptr && rhs_len != 0)) throw EOciError(OraIllegalAttribute);
    // An unset OCIString* gets a fresh string from the cache, so the client need not allocate one
    // first.
    if (*lhs == nullptr) *lhs = cache.NewString();
    // Exactly rhs_len bytes are copied, embedded zeros included; rhs needs no terminator.
    cache.String(*lhs).Text.assign(reinterpret_cast<const char*>(rhs), rhs_len);
    return OCI_SUCCESS;
  });
}

OraText* OCIStringPtr(OCIEnv* env, const OCIString* vs) {
  OraText* text = nullptr;
  GuardedCall(nullptr, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    // The returned pointer is into the cache's own copy of the text, so a later assign or resize
    // of that string can move it.
    text = reinterpret_cast<OraText*>(cache.String(vs).Text.data());
    return OCI_SUCCESS;
  });
  // When the guarded call fails, text keeps its nullptr start value and that is what the client
  // gets.
  return text;
}

ub4 OCIStringSize(OCIEnv* env, const OCIString* vs) {
  ub4 size = 0;
  GuardedCall(nullptr, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    // The size is a count of bytes, not characters, and stays 0 if the lookup fails.
    size = static_cast<ub4>(cache.String(vs).Text.size());
    return OCI_SUCCESS;
  });
  return size;
}

// A new size of 0 frees the string, as the client's does; a smaller one cuts
// its text.
sword OCIStringResize(OCIEnv* env, OCIError* err, ub4 new_size, OCIString** str) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    if (str == nullptr) throw EOciError(OraIllegalAttribute);
    if (new_size == 0) {
      // A string of an instance or element stays its owner's, however the
      // client lets go of it; it is emptied instead, so the owner's slot
      // never points at freed memory.
      if (*str != nullptr && cache.IsStandalone(*str))
        cache.Free(*str, TCacheObject::TKind::String);
      else if (*str != nullptr)
        cache.String(*str).Text.clear();
      *str = nullptr;
      return OCI_SUCCESS;
    }
    // A nonzero size on an unset string makes an empty one. A size above the current length never
    // pads: only longer text is shortened.
    if (*str == nullptr) *str = cache.NewString();
    std::string& text = cache.String(*str).Text;
    // A cut never splits a character.
    if (text.size() > new_size) text.resize(Utf8Prefix(text, new_size));
    return OCI_SUCCESS;
  });
}

sword OCINumberFromInt(OCIError* err, const void* inum, uword inum_length, uword inum_s_flag,
                       OCINumber* number) {
  return GuardedCall(err, [&](TErrorHandle*) {
    if (inum == nullptr || number == nullptr) throw EOciError(OraInvalidNumberValue);
    // Only the exact value OCI_NUMBER_SIGNED means signed; any other flag reads the bytes as
    // unsigned.
    NumberFromInteger(IntegerFrom(inum, inum_length, inum_s_flag == OCI_NUMBER_SIGNED), *number);
    return OCI_SUCCESS;
  });
}

sword OCINumberToInt(OCIError* err, const OCINumber* number, uword rsl_length, uword rsl_flag, void* rsl) {
  return GuardedCall(err, [&](TErrorHandle*) {
    if (number == nullptr || rsl == nullptr) throw EOciError(OraInvalidNumberValue);
    // The fit is checked after conversion, so the number 70000 into a 2-byte signed target raises
    // overflow rather than being truncated.
    IntegerTo(NumberAsInteger(*number), rsl_length, rsl_flag == OCI_NUMBER_SIGNED, rsl);
    return OCI_SUCCESS;
  });
}

sword OCINumberFromReal(OCIError* err, const void* rnum, uword rnum_length, OCINumber* number) {
  return GuardedCall(err, [&](TErrorHandle*) {
    if (rnum == nullptr || number == nullptr) throw EOciError(OraInvalidNumberValue);
    // The width is chosen by byte length alone: sizeof(float) or sizeof(double). Any other length
    // is a bad mode.
    if (rnum_length == sizeof(float))
      NumberFromReal(ReadValue<float>(rnum), *number);
    else if (rnum_length == sizeof(double))
      NumberFromReal(ReadValue<double>(rnum), *number);
    else
      throw EOciError(OraBadMode);
    return OCI_SUCCESS;
  });
}

sword OCINumberToReal(OCIError* err, const OCINumber* number, uword rsl_length, void* rsl) {
  return GuardedCall(err, [&](TErrorHandle*) {
    if (number == nullptr || rsl == nullptr) throw EOciError(OraInvalidNumberValue);
    // Both widths go through double; a float target is rounded down to float precision by the
    // cast.
    const double value = NumberAsReal(*number);
    if (rsl_length == sizeof(float))
      WriteValue(rsl, static_cast<float>(value));
    else if (rsl_length == sizeof(double))
      WriteValue(rsl, value);
    else
      throw EOciError(OraBadMode);
    return OCI_SUCCESS;
  });
}

void OCIDateGetDate(const OCIDate* date, sb2* year, ub1* month, ub1* day) {
  // The date accessors take no error handle: a nil date is ignored, and each nil out-pointer skips
  // its field, so a caller may ask for the year alone.
  if (date == nullptr) return;
  if (year != nullptr) *year = date->OCIDateYYYY;
  if (month != nullptr) *month = date->OCIDateMM;
  if (day != nullptr) *day = date->OCIDateDD;
}

void OCIDateGetTime(const OCIDate* date, ub1* hour, ub1* min, ub1* sec) {
  if (date == nullptr) return;
  if (hour != nullptr) *hour = date->OCIDateTime.OCITimeHH;
  if (min != nullptr) *min = date->OCIDateTime.OCITimeMI;
  if (sec != nullptr) *sec = date->OCIDateTime.OCITimeSS;
}

void OCIDateSetDate(OCIDate* date, sb2 year, ub1 month, ub1 day) {
  if (date == nullptr) return;
  // The fields are stored as given, with no check of month or day ranges.
  date->OCIDateYYYY = year;
  date->OCIDateMM = month;
  date->OCIDateDD = day;
}

void OCIDateSetTime(OCIDate* date, ub1 hour, ub1 min, ub1 sec) {
  if (date == nullptr) return;
  date->OCIDateTime.OCITimeHH = hour;
  date->OCIDateTime.OCITimeMI = min;
  date->OCIDateTime.OCITimeSS = sec;
}

sword OCIDateAssign(OCIError* err, const OCIDate* from, OCIDate* to) {
  return GuardedCall(err, [&](TErrorHandle*) {
    if (from == nullptr || to == nullptr) throw EOciError(OraIllegalAttribute);
    // The copy is a plain byte copy of the whole structure, and memmove lets from and to be the
    // same object.
    std::memmove(to, from, sizeof *to);
    return OCI_SUCCESS;
  });
}

} // extern "C"
