// Feeds arbitrary bytes to the JPEG reader: it may only raise EInvalidGraphic,
// and a picture it accepts has the pixels its size promises.

#include "framework/base/GraphicErrors.h"
#include "framework/base/JpegCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const TRgbImage image = DecodeJpeg(data, size);
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * image.Height * 3)
      std::abort();
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
