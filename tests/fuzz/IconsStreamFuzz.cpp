// Feeds arbitrary bytes to the icon list's "Icons" stream reader: it may only
// raise EReadError (bytes missing) or EInvalidGraphic (an entry that is no
// icon), and what it accepts is written back at the length it was read (an
// entry of a negative size reads as empty and is written with size 0).

#include "ui/IcoList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  TIconList list;
  try {
    list.ReadData(stream);
  } catch (const EReadError&) {
    return 0;
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  TMemoryStream written;
  list.WriteData(written);
  if (written.Size() != stream.Position()) std::abort();
  return 0;
}
