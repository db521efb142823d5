// Feeds arbitrary bytes to the GIF reader, decodes every frame it accepts and
// writes the picture back: reading and decoding may only fail with the
// reader's own errors, writing not at all, what is written reads back with
// every frame, and a decoded frame has the size its data announced. A small
// decoded frame is also encoded again from its bitmap, and must read back
// with the same pixels.

#include "ui/MvGIF.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Re-encoding costs a few times the frame's pixels; larger frames are only
// decoded, so that runs with frames near the reader's limit stay short.
constexpr std::int64_t MaxReencodedPixels = 1 << 16;

void ExpectSamePixels(const QImage& Expected, TGIFImage& Written) {
  TMemoryStream stream;
  Written.SaveToStream(stream);
  stream.SetPosition(0);
  TGIFImage read;
  read.LoadFromStream(stream);
  if (read.Count() != 1) std::abort();
  const QImage again = read.Frames(0)->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
  if (again != Expected.convertToFormat(QImage::Format_RGB32)) std::abort();
}

void Reencode(TGIFFrame& Frame) {
  const TBitmap* bitmap = Frame.Bitmap();
  if (bitmap->Empty() || std::int64_t(bitmap->Width()) * bitmap->Height() > MaxReencodedPixels) return;
  TBitmap copy;
  copy.Assign(bitmap);
  TGIFImage single;
  single.AddFrame(&copy);
  ExpectSamePixels(copy.Image(), single);
}

} // namespace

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
    const TBitmap* bitmap = nullptr;
    try {
      bitmap = frame->Bitmap();
    } catch (const EInvalidGraphicOperation&) {
      continue;
    }
    if (!bitmap->Empty() &&
        (bitmap->Width() != frame->Image()->Width || bitmap->Height() != frame->Image()->Height))
      std::abort();
    Reencode(*frame);
  }
  // Every frame read has data, which is written as it was read.
  if (image.Count() == 0) return 0;
  TMemoryStream written;
  image.SaveToStream(written);
  written.SetPosition(0);
  TGIFImage again;
  again.ReadStream(written.Size(), written, false);
  if (again.Count() != image.Count()) std::abort();
  return 0;
}
