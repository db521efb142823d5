// Stored object values as a table's BLOB column hands them to the server:
// arbitrary bytes read as a value of a type that embeds an object, a VARRAY,
// a nested table of objects and a REF. Refusing them with an Oracle error is
// a correct answer; a value the decoder accepts must store again to the very
// same bytes, or the decoder let something through that no value has.

#include "tests/emulator/SampleObjectTypes.h"

#include "oci-emulator/server/Errors.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Stored(reinterpret_cast<const char*>(Data), Size);
  static TTypeCache Types = SampleTypes();
  static const TTypeAttribute Person = SampleNamed("", 108, "T_PERSON");
  TObjectValue Value;
  try {
    Value = DecodeValue(Stored, Person, Types);
  } catch (const EOciError&) {
    return 0;
  }
  if (EncodeValue(Value, Person, Types) != Stored) std::abort();
  return 0;
}
