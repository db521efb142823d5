/*
 * Tests that TIcon loads, saves, copies and rejects broken bytes, and that TPicture carries a
 * graphic of a registered class through the clipboard. Load writes the bytes into a memory stream
 * and rewinds it before LoadFromStream. Saved writes a graphic to a fresh stream and returns its
 * bytes, so every round trip is compared byte for byte with the IconFile input.
 */
#include "framework/base/GraphicErrors.h"
#include "framework/gui/Icon.h"
#include "tests/support/IconFiles.h"
#include "tests/support/MessageOf.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

void Load(TGraphic& graphic, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream;
  // An empty vector leaves the stream empty. Rewinding to position 0 makes LoadFromStream read
  // from the first written byte.
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  graphic.LoadFromStream(stream);
}

std::vector<std::uint8_t> Saved(const TGraphic& graphic) {
  TMemoryStream stream;
  graphic.SaveToStream(stream);
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

} // namespace

TEST(Icon, KeepsItsBytesAndDrawsTheFirstImage) {
  const std::vector<std::uint8_t> file = IconFile(16, 32, 4, qRgb(200, 0, 0));
  TIcon icon;
  int changes = 0;
  icon.OnChange = [&](TPersistent*) { ++changes; };
  Load(icon, file);
  // One load fires OnChange once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(icon.Width(), 16);
  EXPECT_EQ(icon.Height(), 32);
  EXPECT_EQ(Saved(icon), file);
  ASSERT_EQ(icon.Image().size(), QSize(16, 32));
  // The drawn image has the first entry's size, and pixel (3, 30) carries its colour.
  EXPECT_EQ(icon.Image().pixel(3, 30), qRgb(200, 0, 0));

  TIcon copy;
  // Assign carries the stored bytes, so the copy saves the same file. Assigning back into icon
  // fires its OnChange a second time.
  copy.Assign(&icon);
  EXPECT_EQ(Saved(copy), file);
  icon.Assign(&copy);
  EXPECT_EQ(changes, 2);
}

TEST(Icon, AnEmptyIconWritesNothingAndBrokenBytesAreRefused) {
  TIcon icon;
  EXPECT_TRUE(icon.Empty());
  EXPECT_EQ(icon.Width(), 0);
  // An empty icon saves zero bytes.
  EXPECT_TRUE(Saved(icon).empty());
  std::vector<std::uint8_t> file = IconFile(8, 8, 1, qRgb(0, 0, 0));
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"nothing", {}},
      {"a directory header only", {file.begin(), file.begin() + 6}},
      {"an entry cut short", {file.begin(), file.begin() + 20}},
      {"a bitmap file", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& [name, bytes] : cases) {
    // Each broken input raises EInvalidGraphic with the same message and leaves the icon empty.
    EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { Load(icon, bytes); }), "Icon image is not valid") << name;
    EXPECT_TRUE(icon.Empty()) << name;
  }
}

// The offscreen platform keeps the clipboard inside the process.
TEST(Icon, APictureGoesThroughTheClipboardUnderItsClassFormat) {
  const QString format = ClipboardFormat("test icon");
  // Registering the format under TIcon lets a paste rebuild a TIcon from data in that format. An
  // unregistered format is not supported.
  TPicture::RegisterClipboardFormat<TIcon>(format);
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(format));
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(ClipboardFormat("nothing of ours")));

  const std::vector<std::uint8_t> file = IconFile(4, 4, 8, qRgb(0, 90, 0));
  auto icon = std::make_unique<TIcon>();
  Load(*icon, file);
  TPicture source;
  source.SetGraphic(std::move(icon));
  source.CopyToClipboard();
  const QByteArray carried = QGuiApplication::clipboard()->mimeData()->data(format);
  // The clipboard carries exactly the icon's saved bytes under the registered format.
  EXPECT_EQ(std::vector<std::uint8_t>(carried.begin(), carried.end()), file);

  TPicture target;
  target.PasteFromClipboard();
  auto* pasted = dynamic_cast<TIcon*>(target.Graphic());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(Saved(*pasted), file);

  QGuiApplication::clipboard()->setText("text");
  // With only text on the clipboard the paste fails, and target keeps the icon it pasted before.
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { target.PasteFromClipboard(); }), "Unsupported clipboard format");
  EXPECT_EQ(target.Graphic(), pasted);
  TPicture bitmapPicture;
  bitmapPicture.SetGraphic(std::make_unique<TBitmap>());
  // TBitmap has no clipboard format registered here, so copying it raises
  // EInvalidGraphicOperation.
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { bitmapPicture.CopyToClipboard(); }),
            "Unsupported clipboard format");
}
