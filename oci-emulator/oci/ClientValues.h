#pragma once
// The client's own value forms that object instances hold: numbers, strings
// and dates, and the calls that read and write them.
//
// The 22-byte OCINumber is ours to fill (the caller only copies it and hands
// it back), so it keeps a number as the database file does (Storage.h):
//
//   byte   meaning
//   0      form: 0 zero, 1 integer, 2 real; 22 zero bytes are a zero
//   1-8    the 64-bit integer or the IEEE double, in the machine's order
//   9-21   zero
//
// A client string (OCIString) is a TClientString of the environment's object
// cache (ObjectCache.h); the caller holds its address and reads its text
// through OCIStringPtr and OCIStringSize. Its address stays the same however
// often its text is assigned.

#include "oci-emulator/oci/CacheObject.h"

#include "dataaccess/oracle/OciDefs.h"

#include <cstdint>
#include <string>

struct TClientString : TCacheObject {
  static constexpr TKind ObjectKind = TKind::String;
  explicit TClientString(TObjectCache& cache) : TCacheObject(cache, ObjectKind) { Enter(this); }
  const void* Address() const { return this; }

  std::string Text; // UTF-8, its size the string's size in bytes
};

void NumberFromInteger(std::int64_t value, OCINumber& number);
// Throws ORA-01426 for an infinity or a NaN, which no NUMBER holds.
void NumberFromReal(double value, OCINumber& number);
// Both throw ORA-22060 for bytes that are no number of this form.
double NumberAsReal(const OCINumber& number);
// Rounded to the nearest integer, as a define of an integer rounds; ORA-22053
// when it passes 64 bits.
std::int64_t NumberAsInteger(const OCINumber& number);
// Whether the number is held as an integer (zero, or made from one), which
// NumberAsInteger then gives exactly.
bool NumberIsInteger(const OCINumber& number);
