// Feeds arbitrary bytes to the animated-cursor reader and converts what it
// keeps. The reader may only raise EReadError; loaded or not, every frame it
// keeps has its icon and the header counts them. The conversions (a strip, a
// GIF picture, an icon list) may only refuse what is too large to make.
//
// What a load keeps must stay in proportion to its input, frames sharing the
// icons they show: the allocator's own count after the load is held to a few
// times the input. A conversion makes at most its stated limit; libFuzzer's
// memory limits (scripts/test.sh) catch one that does not.

#include "tests/support/AllocatedBytes.h"
#include "ui/AniFile.h"
#include "ui/IcoList.h"
#include "ui/MvGIF.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A frame per 12-byte step, each a record and its place in the list, and the
// icons' bytes once; the rest is room for the allocator's own bookkeeping.
constexpr std::int64_t KeptPerInputByte = 16;
constexpr std::int64_t KeptBeyondTheInput = 64 * 1024;

// Runs a conversion, which may refuse what is too large and nothing else.
template <class TConvert> bool Converted(TConvert Convert) {
  try {
    Convert();
  } catch (const EInvalidGraphicOperation&) {
    return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  TAnimatedCursorImage image;
  const std::int64_t before = AllocatedBytes();
  try {
    image.LoadFromStream(stream);
  } catch (const EReadError&) {
  }
  if (AllocatedBytes() - before > KeptPerInputByte * static_cast<std::int64_t>(size) + KeptBeyondTheInput)
    std::abort();
  if (image.Header().cSteps != static_cast<std::uint32_t>(image.Count())) std::abort();
  for (int i = 0; i < image.Count(); ++i)
    if (!image.FrameIcon(i)) std::abort();
  if (image.Count() == 0) return 0;

  {
    TBitmap strip;
    if (Converted([&] { image.AssignTo(&strip); }) &&
        strip.Width() != image.Count() * image.FrameIcon(0)->Width())
      std::abort();
  }
  {
    TGIFImage gif;
    if (Converted([&] { gif.Assign(&image); }) && gif.Count() != image.Count()) std::abort();
  }
  {
    TIconList list;
    if (Converted([&] { image.AssignTo(&list); }) && list.GetCount() != image.Count()) std::abort();
  }
  return 0;
}
