#pragma once
// The reader of the binary property data that old form files hold (macro and
// parameter values). Counts are little-endian. Every read takes exactly the
// bytes the layout announces: data that ends early is corrupt, never the start
// of the next entry, and raises EDatabaseError with the reader's message (for
// its component, which names the error). Readers collect what they read and
// apply it only once the whole data has read, so corrupt data changes nothing.

#include "framework/base/Component.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TStream;

class TBinaryDataReader {
public:
  // Owner may be null.
  TBinaryDataReader(TStream& Stream, std::string InvalidMessage, const TComponent* Owner);

  std::uint8_t Byte();
  std::uint16_t Word();
  std::uint32_t LongWord();
  std::string Text(std::size_t Length);
  // Raises the reader's error: for data that reads but cannot be right.
  [[noreturn]] void Invalid() const;

private:
  void Read(void* Buffer, std::size_t Count);

  TStream& FStream;
  std::string FInvalidMessage;
  const TComponent* FOwner;
};
