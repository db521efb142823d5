// Reads arbitrary bytes as the binary parameter data of an old form into the
// Oracle parameters of a statement with four references. Data that does not
// read must end in the library's database error and leave the parameters as
// they were; data that reads leaves no text value longer than the format's.

#include "dataaccess/oracle/OraParams.h"

#include "framework/base/Exceptions.h"
#include "framework/base/Streams.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Untouched(const TOraParams& Params) {
  for (int i = 0; i < Params.Count(); ++i) {
    const TOraParam& Param = *Params[i];
    if (Param.DataType() != ftUnknown || Param.ParamType() != ptUnknown || Param.Bound() || Param.Table())
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TOraParams Params;
  Params.ParseSQL("BEGIN :A := :B || :Txt; OPEN :C FOR SELECT 1 FROM DUAL; END;", true);
  TMemoryStream Stream;
  Stream.WriteBuffer(Data, static_cast<std::int64_t>(Size));
  Stream.SetPosition(0);
  try {
    Params.ReadBinaryData(Stream);
  } catch (const EDatabaseError&) {
    if (!Untouched(Params)) std::abort();
    return 0;
  }
  for (int i = 0; i < Params.Count(); ++i) {
    TOraParam& Param = *Params[i];
    if (Param.Length() > 65535) std::abort();
    if (Param.Length() == 1 && Param.AsString().size() > 2048) std::abort();
  }
  return 0;
}
