// Feeds arbitrary bytes to the animated-cursor reader and draws what it
// accepts as a strip: the reader may only raise EReadError, and an accepted
// cursor has frames, each with an icon.

#include "ui/AniFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  TAnimatedCursorImage image;
  try {
    image.LoadFromStream(stream);
  } catch (const EReadError&) {
    return 0;
  }
  if (size == 0) return 0;
  if (image.Count() == 0 || image.Header().cSteps != static_cast<std::uint32_t>(image.Count())) std::abort();
  for (int i = 0; i < image.Count(); ++i)
    if (!image.FrameIcon(i)) std::abort();
  TBitmap strip;
  image.AssignTo(&strip);
  if (strip.Width() != image.Count() * image.FrameIcon(0)->Width()) std::abort();
  return 0;
}
