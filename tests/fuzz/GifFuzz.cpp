// Feeds arbitrary bytes to the GIF reader and decodes every frame it accepts:
// reading and decoding may only fail with the reader's own errors, and a
// decoded frame has the size its data announced.

#include "ui/MvGIF.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  TGIFImage image;
  try {
    image.ReadStream(stream.Size(), stream, false);
  } catch (const EReadError&) {
    return 0;
  } catch (const EInvalidGraphicOperation&) {
    return 0;
  }
  for (int i = 0; i < image.Count(); ++i) {
    TGIFFrame* frame = image.Frames(i);
    try {
      const TBitmap* bitmap = frame->Bitmap();
      if (!bitmap->Empty() &&
          (bitmap->Width() != frame->Image()->Width || bitmap->Height() != frame->Image()->Height))
        std::abort();
    } catch (const EInvalidGraphicOperation&) {
    }
  }
  return 0;
}
