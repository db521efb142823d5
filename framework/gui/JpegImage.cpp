/*
 * Keeps a JPEG picture as decoded pixels: loading decodes the stream's remaining bytes into an
 * RGB888 QImage, and saving converts back to packed RGB and encodes at the stored quality.
 */
#include "framework/gui/JpegImage.h"

#include "framework/base/JpegCodec.h"

#include <cstring>

void TJPEGImage::Assign(const TPersistent* Source) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
    // From a bitmap only the pixels come over; quality stays.
    FImage = bitmap->Image();
    Changed();
    return;
  }
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(Source)) {
    FImage = jpeg->FImage;
    FQuality = jpeg->FQuality;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
  const std::vector<std::uint8_t> bytes = ReadToEnd(Stream);
  const TRgbImage decoded = DecodeJpeg(bytes.data(), bytes.size());
  QImage image(decoded.Width, decoded.Height, QImage::Format_RGB888);
  // Copied row by row because QImage pads each scan line to four bytes while the decoded buffer is
  // packed at width × 3.
  for (int y = 0; y < decoded.Height; ++y)
    std::memcpy(image.scanLine(y), decoded.Pixels.data() + static_cast<std::size_t>(y) * decoded.Width * 3,
                static_cast<std::size_t>(decoded.Width) * 3);
  FImage = image;
  Changed();
}

void TJPEGImage::SaveToStream(TStream& Stream) const {
  const QImage rgb = FImage.convertToFormat(QImage::Format_RGB888);
  TRgbImage image{rgb.width(), rgb.height(), {}};
  image.Pixels.resize(static_cast<std::size_t>(rgb.width()) * rgb.height() * 3);
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(image.Pixels.data() + static_cast<std::size_t>(y) * rgb.width() * 3, rgb.constScanLine(y),
                static_cast<std::size_t>(rgb.width()) * 3);
  const std::vector<std::uint8_t> bytes = EncodeJpeg(image, FQuality);
  Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TJPEGImage::Draw(QPainter& Painter, const QRect& Rect) const {
  // No transparent colour can be set, so the bottom-left pixel always serves as the key.
  Painter.drawImage(Rect, Transparent() ? WithTransparentColor(FImage, BottomLeftColor(FImage)) : FImage);
}
