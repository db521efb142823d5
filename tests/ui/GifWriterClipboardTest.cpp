/*
 * Checks that a GIF picture copied to the clipboard travels both as its GIF data, led by a
 * little-endian 32-bit byte count, and as a plain image of its first frame. It then checks that
 * pasting rebuilds every frame with its fields. Loaded reads test-built bytes through a rewound
 * memory stream. Rgb brings images to one format, so pixels compare however each side stored them.
 * A frame made from a bitmap has no GIF data and goes as an image only, and an image with no
 * frames puts no format at all.
 */
#include "tests/support/GifFiles.h"
#include "ui/MvGIF.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Red, green, blue and white, so table index 3 is white.
const std::vector<std::uint32_t> Four = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

std::unique_ptr<TGIFImage> Loaded(const TBytes& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without the rewind the load would start past the
  // data.
  stream.SetPosition(0);
  auto image = std::make_unique<TGIFImage>();
  image->LoadFromStream(stream);
  return image;
}

QImage Rgb(const QImage& image) {
  return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(GifWriterClipboard, PictureTravelsAsItsDataAndItsFirstFrame) {
  // Two 2x2 frames after a graphic control with transparency flag 0x01, a delay of 30 hundredths
  // and transparent index 3; 0x3B ends the file.
  const TBytes file = Gif({GifHeader(2, 2, Four, 2),
                           GraphicControl(0x01, 30, 3),
                           GifImage(2, 2, {0, 1, 2, 3}),
                           GifImage(2, 2, {3, 2, 1, 0}),
                           {0x3B}});
  TPicture source;
  source.SetGraphic(Loaded(file));
  const QImage first = Rgb(static_cast<TGIFImage*>(source.Graphic())->Frames(0)->Bitmap()->Image());
  source.CopyToClipboard();

  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data->hasFormat(GifClipboardFormat()));
  const QByteArray bytes = data->data(GifClipboardFormat());
  ASSERT_GT(bytes.size(), 4);
  // The leading count covers exactly the bytes after it.
  EXPECT_EQ(qFromLittleEndian<std::uint32_t>(bytes.constData()),
            static_cast<std::uint32_t>(bytes.size() - 4));
  EXPECT_EQ(Rgb(qvariant_cast<QImage>(data->imageData())), first);

  TPicture target;
  target.PasteFromClipboard();
  auto* pasted = dynamic_cast<TGIFImage*>(target.Graphic());
  ASSERT_NE(pasted, nullptr);
  ASSERT_EQ(pasted->Count(), 2);
  EXPECT_EQ(pasted->FrameIndex, 0);
  // 30 hundredths read back as 300 milliseconds, and index 3 of Four reads back as white.
  EXPECT_EQ(pasted->Frames(0)->AnimateInterval, 300);
  EXPECT_EQ(pasted->Frames(0)->TransparentColor, clWhite);
  EXPECT_EQ(Rgb(pasted->Frames(0)->Bitmap()->Image()), first);
  EXPECT_EQ(Rgb(pasted->Frames(1)->Bitmap()->Image()), Rgb(Loaded(file)->Frames(1)->Bitmap()->Image()));
}

TEST(GifWriterClipboard, FrameWithoutDataTravelsAsAnImageOnly) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  picture.setPixel(1, 1, qRgb(200, 100, 0));
  TBitmap bitmap(picture);
  TGIFImage image;
  image.AddFrame(&bitmap);
  QMimeData data;
  image.SaveToClipboardFormat(data, GifClipboardFormat());
  EXPECT_FALSE(data.hasFormat(GifClipboardFormat()));
  EXPECT_EQ(Rgb(qvariant_cast<QImage>(data.imageData())), picture);

  TGIFImage pasted;
  pasted.LoadFromClipboardFormat(data, GifClipboardFormat());
  ASSERT_EQ(pasted.Count(), 1);
  EXPECT_EQ(Rgb(pasted.Frames(0)->Bitmap()->Image()), picture);

  QMimeData nothing;
  TGIFImage empty;
  empty.SaveToClipboardFormat(nothing, GifClipboardFormat());
  EXPECT_TRUE(nothing.formats().isEmpty());
}
