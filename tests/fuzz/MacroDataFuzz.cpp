// Reads arbitrary bytes as the binary macro data of an old form into the
// macros of a text with three references. Data that does not read must end in
// the library's database error and leave the macros as they were; data that
// reads leaves no value longer than the old limit.

#include "dataaccess/core/DBAccess.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Streams.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Untouched(const TMacros& Macros) {
  for (int i = 0; i < Macros.Count(); ++i)
    if (!Macros[i]->Value().empty() || !Macros[i]->Active()) return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMacros Macros;
  Macros.Scan("SELECT &Cols FROM &T WHERE &W");
  TMemoryStream Stream;
  Stream.WriteBuffer(Data, static_cast<std::int64_t>(Size));
  Stream.SetPosition(0);
  try {
    Macros.ReadBinaryData(Stream);
  } catch (const EDatabaseError&) {
    if (!Untouched(Macros)) std::abort();
    return 0;
  }
  for (int i = 0; i < Macros.Count(); ++i)
    if (Macros[i]->Value().size() > 1000) std::abort();
  return 0;
}
