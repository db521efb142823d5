/*
 * Converts between Oracle's internal value layouts and client values: seven-byte dates to and from
 * TDateTime and millisecond counts, and three ROWID layouts to their text forms. Each ROWID reader
 * pulls little-endian fields from the offsets its layout gives into TRowIdParts. It then uses the
 * restricted hex form when the object number is zero and the extended base-64 form otherwise.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"

#include <cstring>

namespace {

std::uint8_t ByteAt(const void* Buf, int Offset) {
  return static_cast<const std::uint8_t*>(Buf)[Offset];
}

// Assembles the four bytes little-endian; the top byte is widened first so that the shift into bit
// 31 stays unsigned.
std::uint32_t Read32(const void* Buf, int Offset) {
  std::uint8_t b[4];
  std::memcpy(b, static_cast<const std::uint8_t*>(Buf) + Offset, sizeof b);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t Read16(const void* Buf, int Offset) {
  return static_cast<std::uint16_t>(ByteAt(Buf, Offset) | (ByteAt(Buf, Offset + 1) << 8));
}

struct TRowIdParts {
  std::uint32_t Object;
  std::uint32_t File;
  std::uint32_t Block;
  std::uint32_t Row;
};

// Both forms shared by every layout; each layout has already read its parts.
std::string RestrictedRowId(const TRowIdParts& Parts) {
  // Block and row lose a zero low byte before printing, so block 0x1200 prints as 00000012; the
  // file is printed as read.
  return IntToHex(DropLowZeroByte(Parts.Block), 8) + "." + IntToHex(DropLowZeroByte(Parts.Row), 4) + "." +
         IntToHex(Parts.File, 4);
}

std::string ExtendedRowId(const TRowIdParts& Parts) {
  // Widths 6, 3, 6 and 3 give at least 18 characters; a part too big for its width makes the text
  // longer.
  return IntToBase64(Parts.Object, 6) + IntToBase64(Parts.File, 3) + IntToBase64(Parts.Block, 6) +
         IntToBase64(Parts.Row, 3);
}

} // namespace

TDateTime OraDateToDateTime(const void* Buf) {
  // Century and year within the century are each stored plus 100: bytes 119 and 105 give 19*100 +
  // 5 = 1905.
  const int Year = (ByteAt(Buf, 0) - 100) * 100 + (ByteAt(Buf, 1) - 100);
  const TDateTime Date = EncodeDate(Year, ByteAt(Buf, 2), ByteAt(Buf, 3));
  // Hour, minute and second are stored plus 1, so a stored 1 means zero.
  const TDateTime Time = EncodeTime(ByteAt(Buf, 4) - 1, ByteAt(Buf, 5) - 1, ByteAt(Buf, 6) - 1, 0);
  // For a day value below zero the time part is subtracted instead of added.
  return Date >= 0 ? Date + Time : Date - Time;
}

void DateTimeToOraDate(void* Buf, TDateTime Value) {
  int Year, Month, Day, Hour, Min, Sec, MSec;
  DecodeDateTime(Value, Year, Month, Day, Hour, Min, Sec, MSec);
  // There is no byte for milliseconds, so MSec is dropped.
  const std::uint8_t Bytes[OraDateSize] = {
      static_cast<std::uint8_t>(Year / 100 + 100),
      static_cast<std::uint8_t>(Year % 100 + 100),
      static_cast<std::uint8_t>(Month),
      static_cast<std::uint8_t>(Day),
      static_cast<std::uint8_t>(Hour + 1),
      static_cast<std::uint8_t>(Min + 1),
      static_cast<std::uint8_t>(Sec + 1),
  };
  std::memcpy(Buf, Bytes, sizeof Bytes);
}

double OraDateToMSecs(const void* Buf) {
  return TimeStampToMSecs(DateTimeToTimeStamp(OraDateToDateTime(Buf)));
}

void MSecsToOraDate(void* Buf, double MSecs) {
  // Rounded half to even first, so 2.5 becomes 2 and 3.5 becomes 4.
  DateTimeToOraDate(Buf, TimeStampToDateTime(MSecsToTimeStamp(RoundHalfEven(MSecs))));
}

// The area's bytes are read as if packed, one byte off the client's aligned
// fields, so block and row come out one byte up.
std::string RowId7ToString(const void* RowId) {
  const TRowIdLayout& L = RowIdLayoutA;
  const std::uint32_t Row = Read32(RowId, L.Row);
  // A restricted ROWID keeps only the low 16 bits of the row field; the extended form below keeps
  // 24.
  TRowIdParts Parts{Read32(RowId, L.Object), Read16(RowId, L.File), Read32(RowId, L.Block), Row & 0xFFFF};
  if (Parts.Object == 0) return RestrictedRowId(Parts);
  Parts.Block = DropLowZeroByte(Parts.Block);
  Parts.Row = DropLowZeroByte(Row & 0xFFFFFF);
  return ExtendedRowId(Parts);
}

std::string RowId80ToString(const void* RowId) {
  const TRowIdLayout& L = RowIdLayoutB;
  const TRowIdParts Parts{Read32(RowId, L.Object), Read16(RowId, L.File), Read32(RowId, L.Block),
                          Read16(RowId, L.Row)};
  return Parts.Object == 0 ? RestrictedRowId(Parts) : ExtendedRowId(Parts);
}

std::string RowId81ToString(const void* RowId) {
  const TRowIdLayout& L = RowIdLayoutC;
  TRowIdParts Parts{Read32(RowId, L.Object), Read16(RowId, L.File), Read32(RowId, L.Block),
                    Read16(RowId, L.Row)};
  if (Parts.Object == 0) return RestrictedRowId(Parts);
  // Only the extended form uses byte-swapped parts; the restricted form prints them as read.
  Parts.Object = Swap32(Parts.Object);
  Parts.File = Swap16(static_cast<std::uint16_t>(Parts.File));
  Parts.Block = Swap32(Parts.Block);
  Parts.Row = Swap16(static_cast<std::uint16_t>(Parts.Row));
  return ExtendedRowId(Parts);
}

std::string IntToBase64(std::uint32_t Value, int MinDigits) {
  static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string Result;
  // Digits are produced least significant first and inserted at the front, so 65 = 1*64 + 1 gives
  // "BB".
  for (; Value > 0; Value /= 64)
    Result.insert(Result.begin(), Digits[Value % 64]);
  // Padding uses 'A', the zero digit: 65 with MinDigits 3 gives "ABB", and a value of 0 gives only
  // padding.
  if (static_cast<int>(Result.size()) < MinDigits) Result.insert(0, MinDigits - Result.size(), 'A');
  return Result;
}

std::uint16_t Swap16(std::uint16_t Value) {
  return static_cast<std::uint16_t>((Value >> 8) | (Value << 8));
}

std::uint32_t Swap32(std::uint32_t Value) {
  // Reverses the byte order: 0x11223344 becomes 0x44332211.
  return (Value >> 24) | ((Value >> 8) & 0xFF00) | ((Value << 8) & 0xFF0000) | (Value << 24);
}

std::uint32_t DropLowZeroByte(std::uint32_t Value) {
  // Zero stays zero and 0x1234 keeps its low byte, but 0x1200 becomes 0x12.
  return Value != 0 && (Value & 0xFF) == 0 ? Value >> 8 : Value;
}
