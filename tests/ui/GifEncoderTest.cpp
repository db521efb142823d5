#include "framework/gui/DibFile.h"
#include "ui/GifEncoder.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using TPixelOf = std::function<int(int X, int Y)>;

// The encoder's input: rows bottom-up, each padded to 32 bits, the leftmost
// pixel in the high bits of its byte.
struct TPicture {
  int Width;
  int Height;
  int BitCount;
  bool Interlaced;
  std::vector<std::uint8_t> Rows;
};

TPicture Picture(int Width, int Height, int BitCount, bool Interlaced, const TPixelOf& PixelOf) {
  const std::int64_t rowSize = DibRowSize(Width, BitCount);
  TPicture picture{Width, Height, BitCount, Interlaced, std::vector<std::uint8_t>(rowSize * Height)};
  for (int y = 0; y < Height; ++y) {
    std::uint8_t* row = picture.Rows.data() + (Height - 1 - y) * rowSize;
    for (int x = 0; x < Width; ++x) {
      const int pixel = PixelOf(x, y) & ((1 << BitCount) - 1);
      const int bit = x * BitCount;
      row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | pixel << (8 - BitCount - bit % 8));
    }
  }
  return picture;
}

std::vector<std::uint8_t> Encoded(TPicture& Picture) {
  const TGifPixels pixels{Picture.Rows.data(),
                          Picture.Width,
                          Picture.Height,
                          Picture.BitCount,
                          DibRowSize(Picture.Width, Picture.BitCount),
                          Picture.Interlaced};
  TMemoryStream data;
  EncodeGifPixels(data, pixels, nullptr);
  return std::vector<std::uint8_t>(data.Memory(), data.Memory() + data.Size());
}

TPixelOf Noise(unsigned Seed) {
  auto random = std::make_shared<std::mt19937>(Seed);
  return [random](int, int) { return static_cast<int>((*random)()); };
}

} // namespace

// The encoder's bytes for these pictures, as recorded from it. How its string
// index finds a string is its own affair, the codes it writes are not: a
// change to the index must leave every byte as it is. The pictures reach
// strings of every length up to over a thousand pixels (long runs of one
// colour), restarts of the table (noise), repeating patterns, every depth and
// the interlaced order.
TEST(GifEncoder, WritesTheBytesItAlwaysHas) {
  struct TCase {
    const char* Name;
    TPicture Picture;
    std::int64_t Size;
    const char* Sha1;
  };
  TCase cases[] = {
      {"flat 8 bits", Picture(900, 900, 8, false, [](int, int) { return 7; }), 1635,
       "881793899e6592fc85dd49e72be0690170dec2c7"},
      {"flat 1 bit", Picture(1203, 777, 1, false, [](int, int) { return 1; }), 1641,
       "2f64ecb45cf8f2b22fa1643e175b1d2b0e714a97"},
      {"noise 8 bits", Picture(401, 333, 8, false, Noise(1)), 183634,
       "798862a989fb5a40fa4292f57921411d91a99007"},
      {"noise 4 bits", Picture(301, 211, 4, false, Noise(2)), 38787,
       "bef175264dd6b83260eae4c97c9ac9d6dd078257"},
      {"stripes 4 bits", Picture(517, 390, 4, false, [](int x, int y) { return (x / 3 + y / 5) % 16; }), 8153,
       "4313e48d35eac389f87eaf6d4d0bf04e9e56e537"},
      {"two colours 1 bit", Picture(257, 300, 1, false, [](int x, int y) { return (x * y / 7) & 1; }), 3970,
       "7452d5bef72cd2ba26055637d90463540e8339f4"},
      {"interlaced 8 bits", Picture(123, 77, 8, true, [](int x, int y) { return (x + 3 * y) % 40; }), 1118,
       "1263828c86eee5af6c7be5fd92bedf57968de55f"},
      {"runs and noise 8 bits",
       Picture(640, 480, 8, false,
               [noise = Noise(3)](int x, int y) { return y % 50 < 25 ? x / 100 : noise(x, y) % 8; }),
       100432, "f7a9c9c2c7c44d712d3cb3aa2f8b19953d8ef5c9"},
  };
  for (TCase& c : cases) {
    const std::vector<std::uint8_t> bytes = Encoded(c.Picture);
    const QByteArray sha1 =
        QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Sha1)
            .toHex();
    EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), c.Size) << c.Name;
    EXPECT_EQ(sha1.toStdString(), c.Sha1) << c.Name;
  }
}
