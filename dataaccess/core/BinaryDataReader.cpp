/*
 * Reads little-endian integers and fixed-length text from a stream, one byte at a time, and turns
 * any short read into the reader's EDatabaseError for its owner. Word and LongWord are built from
 * Byte and Word.
 */
#include "dataaccess/core/BinaryDataReader.h"

#include "framework/base/Streams.h"
#include "framework/data/DataSet.h"

#include <utility>

TBinaryDataReader::TBinaryDataReader(TStream& Stream, std::string InvalidMessage, const TComponent* Owner)
    : FStream(Stream), FInvalidMessage(std::move(InvalidMessage)), FOwner(Owner) {}

std::uint8_t TBinaryDataReader::Byte() {
  std::uint8_t Value = 0;
  Read(&Value, 1);
  return Value;
}

std::uint16_t TBinaryDataReader::Word() {
  // The low part is read in its own statement: in one expression the order of the two reads would
  // be unspecified. Bytes 0x34 then 0x12 give 0x1234.
  const std::uint16_t Low = Byte();
  return static_cast<std::uint16_t>(Low | Byte() << 8);
}

std::uint32_t TBinaryDataReader::LongWord() {
  const std::uint32_t Low = Word();
  return Low | static_cast<std::uint32_t>(Word()) << 16;
}

std::string TBinaryDataReader::Text(std::size_t Length) {
  std::string Value(Length, '\0');
  Read(Value.data(), Length);
  return Value;
}

void TBinaryDataReader::Invalid() const {
  DatabaseError(FInvalidMessage, FOwner);
}

void TBinaryDataReader::Read(void* Buffer, std::size_t Count) {
  const auto Wanted = static_cast<std::int64_t>(Count);
  // A zero count reads nothing and cannot fail.
  if (Wanted > 0 && FStream.Read(Buffer, Wanted) != Wanted) Invalid();
}
