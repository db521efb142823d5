/*
 * Moves a TGIFImage to and from clipboard data under a GIF format registered once with TPicture.
 * Saving offers the first frame as plain image data, and adds the whole GIF behind WriteData's
 * 4-byte length only when every frame already has encoded data. Loading prefers that GIF and falls
 * back to the plain image.
 */
#include "ui/MvGIF.h"

#include <QMimeData>
#include <QtEndian>

const QString& GifClipboardFormat() {
  static const QString format = [] {
    // A MIME type has no spaces: "gif-image" stands for "GIF Image".
    const QString name = ClipboardFormat("gif-image");
    TPicture::RegisterClipboardFormat<TGIFImage>(name);
    return name;
  }();
  return format;
}

namespace {

// Computing the format at namespace scope registers it during static initialisation rather than at
// first clipboard use.
[[maybe_unused]] const bool registered = !GifClipboardFormat().isEmpty();

} // namespace

void TGIFImage::SaveToClipboardFormat(QMimeData& Data, const QString&) const {
  if (FItems.empty()) return;
  Data.setImageData(Frames(0)->Bitmap()->Image());
  const bool allData = std::all_of(FItems.begin(), FItems.end(),
                                   [](const auto& frame) { return frame->Image()->ImageData.Size() > 0; });
  if (!allData) return;
  TMemoryStream gif;
  WriteData(gif);
  Data.setData(GifClipboardFormat(), QByteArray(reinterpret_cast<const char*>(gif.Memory()), gif.Size()));
}

void TGIFImage::LoadFromClipboardFormat(const QMimeData& Data, const QString&) {
  if (!Data.hasFormat(GifClipboardFormat())) {
    TBitmap bitmap(qvariant_cast<QImage>(Data.imageData()));
    Assign(&bitmap);
    return;
  }
  const QByteArray bytes = Data.data(GifClipboardFormat());
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  std::uint32_t length = 0;
  // WriteData stores the GIF's byte count as a 4-byte little-endian prefix, which is read back
  // here to bound ReadStream.
  stream.ReadBuffer(&length, 4);
  ReadStream(qFromLittleEndian(length), stream, false);
  if (FItems.empty()) return;
  FrameIndex = 0;
  if (Data.hasImage())
    Frames(0)->SetBitmap(std::make_unique<TBitmap>(qvariant_cast<QImage>(Data.imageData())));
}
