/*
 * Checks and stores icon file bytes, reads the size from the first directory entry, and decodes
 * pixels only when needed through Qt's ico reader. SetData is the one path that changes the bytes;
 * it drops the cached image, so the next Image call decodes again.
 */
#include "framework/gui/Icon.h"

#include <QBuffer>
#include <QImageReader>

namespace {

constexpr std::size_t DirectoryHeaderSize = 6;
constexpr std::size_t DirectoryEntrySize = 16;

// A directory entry stores 256 pixels as 0.
int EntrySize(std::uint8_t stored) {
  return stored == 0 ? 256 : stored;
}

bool IsIconFile(const std::vector<std::uint8_t>& data) {
  if (data.size() < DirectoryHeaderSize) return false;
  // The header fields are little-endian 16-bit words: reserved must be 0, the type 1 or 2, and the
  // count at least 1.
  const int reserved = data[0] | data[1] << 8;
  const int type = data[2] | data[3] << 8;
  const std::size_t count = data[4] | data[5] << 8;
  // Every directory entry must fit: 2 entries need 6 + 2×16 = 38 bytes; the image data they point
  // to is not checked.
  return reserved == 0 && (type == 1 || type == 2) && count > 0 &&
         data.size() >= DirectoryHeaderSize + count * DirectoryEntrySize;
}

} // namespace

int TIcon::Width() const {
  return Empty() ? 0 : EntrySize(FData[DirectoryHeaderSize]);
}

int TIcon::Height() const {
  return Empty() ? 0 : EntrySize(FData[DirectoryHeaderSize + 1]);
}

const QImage& TIcon::Image() const {
  if (!FDecoded) {
    QByteArray bytes(reinterpret_cast<const char*>(FData.data()), static_cast<int>(FData.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // A failed decode leaves a null image and is not retried until the data change.
    FImage = reader.read();
    FDecoded = true;
  }
  return FImage;
}

void TIcon::SetData(std::vector<std::uint8_t> Data) {
  FData = std::move(Data);
  FImage = QImage();
  FDecoded = false;
  Changed();
}

void TIcon::Assign(const TPersistent* Source) {
  // A null source empties the icon and raises OnChange.
  if (!Source) {
    SetData({});
    return;
  }
  if (const auto* icon = dynamic_cast<const TIcon*>(Source)) {
    if (icon != this) SetData(icon->FData);
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::LoadFromStream(TStream& Stream) {
  std::vector<std::uint8_t> data = ReadToEnd(Stream);
  if (!IsIconFile(data)) throw EInvalidGraphic("Icon image is not valid");
  SetData(std::move(data));
}

void TIcon::SaveToStream(TStream& Stream) const {
  if (!Empty()) Stream.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

void TIcon::Draw(QPainter& Painter, const QRect& Rect) const {
  if (!Empty()) Painter.drawImage(Rect, Image());
}
