/*
 * Converts the Oracle client's value types inside object instances (client strings, OCIDate,
 * OCINumber) to and from std::string, TDateTime, int32 and double. Each conversion uses the
 * client's own calls in OCIEntryPoints, with the shared environment hOCIEnv and the error handle
 * from hOCIError(). TClientString owns one client string for its lifetime and frees it when
 * destroyed. The number conversions pass a failing status to Check.
 */
#include "dataaccess/oracle/OraObjectsValues.h"

#include "dataaccess/oracle/OraCall.h"

TClientString::TClientString(const std::string& Text) {
  // FString starts null, so the client allocates a new string and copies Text's bytes by their
  // count, embedded zero bytes included; a failing status goes to Check.
  Check(OCIEntryPoints.OCIStringAssignText(hOCIEnv, hOCIError(),
                                           reinterpret_cast<const OraText*>(Text.data()),
                                           static_cast<ub4>(Text.size()), &FString));
}

TClientString::~TClientString() {
  // Resizing to nothing is how the client frees a string.
  OCIEntryPoints.OCIStringResize(hOCIEnv, hOCIError(), 0, &FString);
}

std::string ClientStringText(const OCIString* String) {
  // A null string gives the same empty result as an empty client string.
  if (String == nullptr) return {};
  auto& oci = OCIEntryPoints;
  const OraText* text = oci.OCIStringPtr(hOCIEnv, String);
  // The length comes from OCIStringSize rather than a terminator, so the copy takes exactly the
  // client's byte count.
  return text != nullptr
             ? std::string(reinterpret_cast<const char*>(text), oci.OCIStringSize(hOCIEnv, String))
             : std::string();
}

TDateTime OCIDateToDateTime(const OCIDate& Date) {
  auto& oci = OCIEntryPoints;
  sb2 year = 0;
  ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
  oci.OCIDateGetDate(&Date, &year, &month, &day);
  oci.OCIDateGetTime(&Date, &hour, &minute, &second);
  // The day and its time put together, so that a day before 1899-12-30
  // keeps its time of day.
  return EncodeDateTime(year, month, day, hour, minute, second, 0);
}

OCIDate DateTimeToOCIDate(TDateTime Value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  // The decoded milliseconds are dropped, so 10:15:30.750 is stored as 10:15:30.
  DecodeDateTime(Value, year, month, day, hour, minute, second, msec);
  OCIDate date{};
  auto& oci = OCIEntryPoints;
  oci.OCIDateSetDate(&date, static_cast<sb2>(year), static_cast<ub1>(month), static_cast<ub1>(day));
  oci.OCIDateSetTime(&date, static_cast<ub1>(hour), static_cast<ub1>(minute), static_cast<ub1>(second));
  return date;
}

std::int32_t OCINumberToInt32(const OCINumber& Number) {
  std::int32_t value = 0;
  // The size passed is sizeof value (4) with the signed flag; a failing conversion goes to Check
  // instead of returning the initial 0.
  Check(OCIEntryPoints.OCINumberToInt(hOCIError(), &Number, sizeof value, OCI_NUMBER_SIGNED, &value));
  return value;
}

double OCINumberToDouble(const OCINumber& Number) {
  double value = 0;
  Check(OCIEntryPoints.OCINumberToReal(hOCIError(), &Number, sizeof value, &value));
  return value;
}

OCINumber Int32ToOCINumber(std::int32_t Value) {
  OCINumber number{};
  Check(OCIEntryPoints.OCINumberFromInt(hOCIError(), &Value, sizeof Value, OCI_NUMBER_SIGNED, &number));
  return number;
}

OCINumber DoubleToOCINumber(double Value) {
  OCINumber number{};
  Check(OCIEntryPoints.OCINumberFromReal(hOCIError(), &Value, sizeof Value, &number));
  return number;
}
