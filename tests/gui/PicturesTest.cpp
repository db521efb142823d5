/*
 * Round-trips a generated gradient through JPEG encoding and decoding, and checks that TPicture
 * loading from broken, empty, non-JPEG, wrongly named or missing files raises an error naming the
 * file while keeping the previous graphic. Gradient paints a bitmap one pixel at a time, JpegBytes
 * encodes it into a memory stream, WriteFile writes raw bytes to disk and LargestDifference gives
 * the largest per-channel gap between two images.
 */
#include "framework/base/GraphicErrors.h"
#include "framework/gui/Graphics.h"
#include "framework/gui/JpegImage.h"
#include "tests/support/MessageOf.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

std::unique_ptr<TBitmap> Gradient(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap->Canvas().FillRect(QRect(x, y, 1, 1), QColor(x * 255 / width, y * 255 / height, 128));
  return bitmap;
}

// Walks a's size and compares red, green and blue only, so alpha differences do not count.
int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

std::vector<std::uint8_t> JpegBytes(const TBitmap& bitmap) {
  TJPEGImage jpeg;
  jpeg.Assign(&bitmap);
  TMemoryStream stream;
  jpeg.SaveToStream(stream);
  // Copies from the stream's start up to Size, whatever the position left after saving.
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(Pictures, AJpegWrittenAndReadBackKeepsItsSizeAndNearlyItsPixels) {
  const auto original = Gradient(40, 30);
  TMemoryStream stream;
  const std::vector<std::uint8_t> bytes = JpegBytes(*original);
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Rewound so that loading starts at the first byte written.
  stream.SetPosition(0);
  TJPEGImage back;
  back.LoadFromStream(stream);
  ASSERT_EQ(back.Width(), 40);
  ASSERT_EQ(back.Height(), 30);
  // JPEG is lossy, so only a per-channel gap below 24 is required.
  EXPECT_LT(LargestDifference(original->Image(), back.Image()), 24);
}

// A file that cannot be read leaves the picture's graphic in place and the
// error names the file.
TEST(Pictures, AFileThatCannotBeReadKeepsTheOldGraphic) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  const std::vector<std::uint8_t> jpeg = JpegBytes(*Gradient(16, 16));
  WriteFile(folder + "good.JPG", jpeg);
  // Only the first half of a valid JPEG.
  WriteFile(folder + "cut.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  WriteFile(folder + "empty.jpeg", {});
  WriteFile(folder + "text.jpg", {'n', 'o', ' ', 'j', 'p', 'e', 'g'});
  // Valid JPEG bytes under an unknown extension, so the failure can only come from the name.
  WriteFile(folder + "picture.xyz", jpeg);

  TPicture picture;
  // The upper-case ".JPG" must still load as a JPEG.
  picture.LoadFromFile(folder + "good.JPG");
  TGraphic* good = picture.Graphic();
  ASSERT_NE(dynamic_cast<TJPEGImage*>(good), nullptr);
  EXPECT_EQ(picture.Width(), 16);
  struct TCase {
    const char* file;
    const char* says;
  };
  const TCase cases[] = {
      {"cut.jpg", "JPEG image is not valid"},
      {"empty.jpeg", "JPEG image is empty"},
      {"text.jpg", "JPEG image is not valid"},
      {"picture.xyz", "Unknown picture file extension (.xyz)"},
      {"missing.bmp", "Cannot load the picture"},
  };
  for (const TCase& c : cases) {
    // Each failed load must raise EInvalidGraphic whose message holds both the reason and the full
    // path, and Graphic() must still be the object loaded from good.JPG; missing.bmp is never
    // written.
    const std::string message = MessageOf<EInvalidGraphic>([&] { picture.LoadFromFile(folder + c.file); });
    EXPECT_NE(message.find(c.says), std::string::npos) << c.file << ": " << message;
    EXPECT_NE(message.find(folder + c.file), std::string::npos) << c.file << ": " << message;
    EXPECT_EQ(picture.Graphic(), good) << c.file;
  }
}
