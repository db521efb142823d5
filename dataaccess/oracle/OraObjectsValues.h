#pragma once
// The client's strings, numbers and dates of object instances, reached only
// through the client's calls for them, and their record-store forms.

#include "dataaccess/oracle/OciDefs.h"
#include "framework/base/DateTime.h"

#include <cstdint>
#include <cstring>
#include <string>

// Values inside instances are packed by the client's layout: read and write
// them by copying, never through typed pointers.
template <typename T> T ReadSlot(const void* Address) {
  T value;
  std::memcpy(&value, Address, sizeof value);
  return value;
}

inline OCIInd ReadIndicator(const void* Address) {
  return ReadSlot<OCIInd>(Address);
}

inline void WriteIndicator(void* Address, OCIInd Value) {
  std::memcpy(Address, &Value, sizeof Value);
}

// A string of the client's own, freed at the end of the scope, to hand a
// text to calls that copy it into an instance or collection.
class TClientString {
public:
  explicit TClientString(const std::string& Text);
  ~TClientString();
  TClientString(const TClientString&) = delete;
  TClientString& operator=(const TClientString&) = delete;

  OCIString* Get() const { return FString; }

private:
  OCIString* FString = nullptr;
};

// The text of a client string; empty for none.
std::string ClientStringText(const OCIString* String);

TDateTime OCIDateToDateTime(const OCIDate& Date);
// Seconds are whole: the client's date holds no fraction of one.
OCIDate DateTimeToOCIDate(TDateTime Value);

std::int32_t OCINumberToInt32(const OCINumber& Number);
double OCINumberToDouble(const OCINumber& Number);
OCINumber Int32ToOCINumber(std::int32_t Value);
OCINumber DoubleToOCINumber(double Value);
