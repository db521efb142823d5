// Our GIF reader against Qt's (QImageReader with Qt's GIF plugin), both
// decoding the same bytes into images in the same iteration, over three GIFs
// our writer makes at start-up:
//
//   BM_GifLarge       one frame of 1600 x 1200 pixels at 8 bits;
//   BM_GifInterlaced  the same picture, its rows interlaced;
//   BM_GifAnimation   100 frames of 320 x 240 pixels, each with its own colours.
//
// Each reports ratio_vs_qt: our time divided by Qt's. Ours is the whole read
// (LoadFromStream) and the decoding of every frame into its bitmap; Qt's
// every image its reader gives. Making the GIFs is not timed.
//
// BM_GifEncodeFlat times our LZW encoder on a frame of one colour against the
// same encoder on noise of the same size (2900 x 2900 pixels at 8 bits), and
// reports flat_vs_noise: the flat frame's time divided by the noise's. The
// flat frame gives strings of thousands of pixels, which must find their
// entries as fast as the short strings of noise do.

#include "bench/Ratio.h"
#include "framework/gui/DibFile.h"
#include "ui/GifEncoder.h"
#include "ui/MvGIF.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Smooth areas with a little noise, as a photograph reduced to 256 colours
// has, so that the data compresses as real pictures do.
QImage Picture(int Width, int Height, int Seed) {
  QImage image(Width, Height, QImage::Format_Indexed8);
  QVector<QRgb> table;
  for (int i = 0; i < 256; ++i)
    table.append(qRgb(i, (i * 7 + Seed) % 256, 255 - i));
  image.setColorTable(table);
  std::mt19937 random(static_cast<unsigned>(Seed));
  for (int y = 0; y < Height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < Width; ++x)
      line[x] = static_cast<uchar>(((x + Seed * 13) / 6 + y / 4 + random() % 6) % 256);
  }
  return image;
}

QByteArray Written(const TGIFImage& Image) {
  TMemoryStream stream;
  Image.SaveToStream(stream);
  return QByteArray(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
}

QByteArray LargeGif(bool Interlaced) {
  TBitmap bitmap(Picture(1600, 1200, 1));
  TGIFImage image;
  image.AddFrame(&bitmap);
  if (Interlaced) {
    // The writer encodes bitmaps row by row; the encoder itself also takes
    // rows in the interlaced order.
    TMemoryStream file;
    bitmap.SaveToStream(file);
    const std::uint32_t pixelsAt = qFromLittleEndian<std::uint32_t>(file.Memory() + 10);
    TGIFFrame* frame = image.Frames(0);
    Written(image); // gives the frame its colour table
    frame->Image()->ImageData.Clear();
    const TGifPixels pixels{
        file.Memory() + pixelsAt, bitmap.Width(), bitmap.Height(), 8, DibRowSize(bitmap.Width(), 8), true};
    EncodeGifPixels(frame->Image()->ImageData, pixels, nullptr);
    frame->Interlaced = true;
  }
  return Written(image);
}

QByteArray AnimationGif() {
  TGIFImage image;
  for (int i = 0; i < 100; ++i) {
    TBitmap bitmap(Picture(320, 240, i + 2));
    image.AddFrame(&bitmap);
    image.Frames(i)->AnimateInterval = 40;
  }
  image.Looping = true;
  image.RepeatCount = 0;
  return Written(image);
}

// The frames our reader decodes.
int DecodeOurs(TMemoryStream& Bytes) {
  Bytes.SetPosition(0);
  TGIFImage image;
  image.LoadFromStream(Bytes);
  for (int i = 0; i < image.Count(); ++i)
    benchmark::DoNotOptimize(image.Frames(i)->Bitmap()->Image().constBits());
  return image.Count();
}

// The frames Qt's reader decodes.
int DecodeQt(const QByteArray& Bytes) {
  QByteArray data = Bytes;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  int frames = 0;
  QImage image;
  while (reader.read(&image)) {
    benchmark::DoNotOptimize(image.constBits());
    ++frames;
  }
  return frames;
}

void DecodeBenchmark(benchmark::State& State, const QByteArray& Gif) {
  TMemoryStream bytes;
  bytes.WriteBuffer(Gif.constData(), Gif.size());
  TRatio vsQt("ratio_vs_qt");
  for (auto _ : State) {
    int ours = 0, theirs = 0;
    const double ourTime = Seconds([&] { ours = DecodeOurs(bytes); });
    const double qtTime = Seconds([&] { theirs = DecodeQt(Gif); });
    if (ours != theirs || ours == 0) {
      State.SkipWithError("the readers decoded different numbers of frames");
      break;
    }
    vsQt.Add(State, ourTime, qtTime);
  }
  vsQt.Report(State);
  State.counters["bytes"] = static_cast<double>(Gif.size());
}

// A square frame of 8-bit pixels as the encoder takes it: the rows of a
// device-independent bitmap.
struct TSquare {
  int Size;
  std::vector<std::uint8_t> Rows;
};

TSquare Square(int Size, bool Noise) {
  TSquare square{Size, std::vector<std::uint8_t>(DibRowSize(Size, 8) * Size, 0)};
  if (Noise) {
    std::mt19937 random(7);
    for (std::uint8_t& pixel : square.Rows)
      pixel = static_cast<std::uint8_t>(random());
  }
  return square;
}

void Encode(TSquare& Square) {
  TMemoryStream data;
  const TGifPixels pixels{Square.Rows.data(), Square.Size, Square.Size, 8, DibRowSize(Square.Size, 8), false};
  EncodeGifPixels(data, pixels, nullptr);
  benchmark::DoNotOptimize(data.Memory());
}

void BM_GifEncodeFlat(benchmark::State& State) {
  static TSquare flat = Square(2900, false);
  static TSquare noise = Square(2900, true);
  TRatio vsNoise("flat_vs_noise");
  for (auto _ : State) {
    const double flatTime = Seconds([&] { Encode(flat); });
    const double noiseTime = Seconds([&] { Encode(noise); });
    vsNoise.Add(State, flatTime, noiseTime);
  }
  vsNoise.Report(State);
}

void BM_GifLarge(benchmark::State& State) {
  static const QByteArray gif = LargeGif(false);
  DecodeBenchmark(State, gif);
}
void BM_GifInterlaced(benchmark::State& State) {
  static const QByteArray gif = LargeGif(true);
  DecodeBenchmark(State, gif);
}
void BM_GifAnimation(benchmark::State& State) {
  static const QByteArray gif = AnimationGif();
  DecodeBenchmark(State, gif);
}

} // namespace

BENCHMARK(BM_GifLarge)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifInterlaced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifAnimation)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncodeFlat)->UseManualTime()->Unit(benchmark::kMillisecond);

// Qt's GIF reader is a plugin the application object finds.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (!QImageReader::supportedImageFormats().contains("gif")) {
    std::fprintf(stderr, "Qt reads no GIF here: its GIF image plugin is missing\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
