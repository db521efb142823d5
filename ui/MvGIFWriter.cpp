// The writing half of TGIFImage: frames that exist only as bitmaps are
// reduced to a palette and LZW-encoded, the graphic-control extensions are
// refreshed from the frame fields, and the whole GIF is laid out in memory:
//
//   "GIF87a" or "GIF89a"
//   logical screen: width, height (16 bits each), packed byte, background
//     index, aspect ratio
//   the global colour table, when the picture has one
//   the NETSCAPE2.0 loop extension, when looping over more than one frame
//   per frame: its extensions, the image descriptor, its local colour table,
//     its data as stored (minimum code size, sub-blocks), always with the
//     terminator
//   the picture's comment, when it has lines
//   the trailer ";"

#include "framework/gui/DibFile.h"
#include "ui/GifEncoder.h"
#include "ui/GifFormat.h"
#include "ui/MvGIF.h"
#include "ui/MvGraph.h"

#include <QtEndian>

#include <algorithm>

namespace {

using namespace GifFormat;

// The application of the loop extension; its first sub-block holds the count.
constexpr char LoopIdentifier[] = "NETSCAPE2.0";

[[noreturn]] void Raise(const std::string& Message) {
  throw EInvalidGraphicOperation(Message);
}

[[noreturn]] void NoDataToWrite() {
  Raise("No GIF Data to write");
}

[[noreturn]] void EncodingError() {
  Raise("GIF image encoding error");
}

void WriteByte(TStream& Stream, std::uint8_t Value) {
  Stream.WriteBuffer(&Value, 1);
}

void WriteWord(TStream& Stream, int Value) {
  std::uint8_t bytes[2];
  qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(Value), bytes);
  Stream.WriteBuffer(bytes, 2);
}

// Each line one sub-block, cut to 255 bytes (an empty line makes none), then
// the terminator.
void WriteDataBlocks(TStream& Stream, const std::vector<std::string>& Lines) {
  for (const std::string& line : Lines) {
    const auto count = static_cast<std::uint8_t>(std::min<std::size_t>(line.size(), 255));
    if (count == 0) continue;
    WriteByte(Stream, count);
    Stream.WriteBuffer(line.data(), count);
  }
  WriteByte(Stream, 0);
}

// The smallest bit count from 1 up whose table holds Count colours.
std::uint8_t BitsFor(std::uint32_t Count) {
  std::uint8_t bits = 1;
  while (bits < 8 && (1u << bits) < Count)
    ++bits;
  return bits;
}

// The bits of a global table of exactly 2 to 256 entries.
int TableBits(std::uint32_t Count) {
  for (int bits = 1; bits <= 8; ++bits)
    if (Count == 1u << bits) return bits;
  Raise("Wrong number of colors; must be a power of 2");
}

// The first of the map's entries with the colour (a system colour resolved),
// or -1.
int IndexOfColor(const TGIFColorMap& Map, TColor Color) {
  if (Color == clNone) return -1;
  const QColor rgb = ColorToRGB(Color);
  if (!rgb.isValid()) return -1;
  const std::uint32_t count = std::min<std::uint32_t>(Map.Count, 256);
  for (std::uint32_t i = 0; i < count; ++i)
    if (Map.Colors[i][0] == rgb.red() && Map.Colors[i][1] == rgb.green() && Map.Colors[i][2] == rgb.blue())
      return static_cast<int>(i);
  return -1;
}

void WriteColorMap(TStream& Stream, const TGIFColorMap& Map, std::uint32_t Count) {
  Stream.WriteBuffer(Map.Colors.data(), static_cast<std::int64_t>(Count) * 3);
}

void WriteExtension(TStream& Stream, const TExtension& Extension) {
  static const int headerSizes[] = {6, 13, 12, 0};
  if (Extension.ExtType >= ExtensionLabels.size()) EncodingError();
  WriteByte(Stream, ExtensionIntroducer);
  WriteByte(Stream, ExtensionLabels[Extension.ExtType]);
  Stream.WriteBuffer(Extension.Header.data(), headerSizes[Extension.ExtType]);
  if (Extension.ExtType != TExtension::GraphicControl)
    WriteDataBlocks(Stream, Extension.Data.value_or(std::vector<std::string>()));
}

void WriteLoopExtension(TStream& Stream, std::uint16_t RepeatCount) {
  WriteByte(Stream, ExtensionIntroducer);
  WriteByte(Stream, ExtensionLabels[TExtension::Application]);
  WriteByte(Stream, sizeof LoopIdentifier - 1);
  Stream.WriteBuffer(LoopIdentifier, sizeof LoopIdentifier - 1);
  const std::uint8_t block[] = {3, 1, static_cast<std::uint8_t>(RepeatCount),
                                static_cast<std::uint8_t>(RepeatCount >> 8), 0};
  Stream.WriteBuffer(block, sizeof block);
}

// A frame's data as stored, its sub-blocks always ended: the data of a frame
// cut short in its file keeps its whole sub-blocks but has no terminator, and
// without one a reader would take the blocks that follow for more of them.
void WriteImageData(TStream& Stream, TMemoryStream& Data) {
  const std::uint8_t* bytes = Data.Memory();
  const std::int64_t size = Data.Size();
  std::int64_t end = std::min<std::int64_t>(1, size); // past the minimum code size
  while (end < size && bytes[end] != 0 && end + 1 + bytes[end] <= size)
    end += 1 + bytes[end];
  const bool terminated = end < size && bytes[end] == 0;
  Stream.WriteBuffer(bytes, terminated ? end + 1 : end);
  if (!terminated) WriteByte(Stream, 0);
}

void WriteFrame(TStream& Stream, TGIFFrame& Frame) {
  for (const auto& extension : Frame.Extensions)
    WriteExtension(Stream, *extension);
  TGIFItem& item = *Frame.Image();
  WriteByte(Stream, ImageSeparator);
  WriteWord(Stream, Frame.Left);
  WriteWord(Stream, Frame.Top);
  WriteWord(Stream, item.Width);
  WriteWord(Stream, item.Height);
  std::uint8_t packed = Frame.Interlaced ? InterlaceFlag : 0;
  if (Frame.LocalColors) {
    item.BitsPerPixel = BitsFor(item.ColorMap.Count);
    packed = static_cast<std::uint8_t>(packed | LocalTableFlag | (item.BitsPerPixel - 1));
  }
  WriteByte(Stream, packed);
  if (Frame.LocalColors) WriteColorMap(Stream, item.ColorMap, 1u << item.BitsPerPixel);
  WriteImageData(Stream, item.ImageData);
}

// A bitmap file of the frame's picture at 1, 4 or 8 bits per pixel.
std::unique_ptr<TMemoryStream> PaletteFile(const TBitmap& Bitmap, bool Grayscale) {
  std::unique_ptr<TMemoryStream> file;
  const int format = Bitmap.PixelFormat();
  if (format != 1 && format != 2 && format != 3)
    file = BitmapToDIBStream(Bitmap, 3, Grayscale ? rmGrayscale : DefaultReductionMethod);
  if (!file || file->Size() == 0) {
    file = std::make_unique<TMemoryStream>();
    Bitmap.SaveToStream(*file);
  }
  return file;
}

} // namespace

// --- TGIFFrame ---------------------------------------------------------------------

void TGIFFrame::UpdateExtensions() {
  auto control = std::find_if(Extensions.begin(), Extensions.end(), [](const auto& extension) {
    return extension->ExtType == TExtension::GraphicControl;
  });
  TExtension* graphicControl = control == Extensions.end() ? nullptr : control->get();
  if (!graphicControl && (AnimateInterval > 0 || TransparentColor != clNone || Disposal != 0)) {
    auto made = std::make_unique<TExtension>();
    made->ExtType = TExtension::GraphicControl;
    made->Header[0] = 4;
    graphicControl = made.get();
    Extensions.push_back(std::move(made));
  }
  if (graphicControl) {
    std::uint8_t* header = graphicControl->Header.data();
    qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(AnimateInterval / 10), header + 2);
    const int index = IndexOfColor(FImage->ColorMap, TransparentColor);
    if (index >= 0) {
      header[4] = static_cast<std::uint8_t>(index);
      header[1] |= TransparentFlag;
    } else {
      header[1] &= static_cast<std::uint8_t>(~TransparentFlag);
    }
    header[1] = static_cast<std::uint8_t>((header[1] & 0xE3) | (Disposal & 7) << 2);
  }
  Extensions.erase(std::remove_if(Extensions.begin(), Extensions.end(),
                                  [](const auto& extension) {
                                    return extension->ExtType == TExtension::Comment &&
                                           (!extension->Data || extension->Data->empty());
                                  }),
                   Extensions.end());
  if (!Extensions.empty()) Owner->Version = 2;
}

void TGIFFrame::EncodeBitmap() {
  const TBitmap* bitmap = Bitmap();
  if (bitmap->Empty()) NoDataToWrite();
  const std::unique_ptr<TMemoryStream> file = PaletteFile(*bitmap, Grayscale);

  if (file->Size() < DibFileHeaderSize + DibInfoHeaderSize) EncodingError();
  const std::uint8_t* bytes = file->Memory();
  const std::uint8_t* info = bytes + DibFileHeaderSize;
  const int width = qFromLittleEndian<std::int32_t>(info + 4);
  const int height = qFromLittleEndian<std::int32_t>(info + 8);
  const int bitCount = qFromLittleEndian<std::uint16_t>(info + 14);
  const std::int64_t pixelsAt = qFromLittleEndian<std::uint32_t>(bytes + 10);
  if (bitCount != 1 && bitCount != 4 && bitCount != 8) EncodingError();
  const int colors = 1 << bitCount;
  const std::int64_t rowSize = DibRowSize(width, bitCount);
  // A GIF's sizes and positions are 16 bits; a larger frame cannot be written.
  if (width <= 0 || height <= 0 || Left + width > 0xFFFF || Top + height > 0xFFFF ||
      DibFileHeaderSize + DibInfoHeaderSize + 4 * colors > pixelsAt ||
      pixelsAt + rowSize * height > file->Size())
    EncodingError();
  Interlaced = false;

  TGIFItem& item = *FImage;
  item.ColorMap = TGIFColorMap();
  item.ColorMap.Count = static_cast<std::uint32_t>(std::min(256, colors));
  const std::uint8_t* table = info + DibInfoHeaderSize;
  for (std::uint32_t i = 0; i < item.ColorMap.Count; ++i)
    item.ColorMap.Colors[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i]};

  item.ImageData.Clear();
  const TGifPixels pixels{file->Memory() + pixelsAt, width, height, bitCount, rowSize, false};
  EncodeGifPixels(item.ImageData, pixels, Owner->OnProgress);
  item.ImageData.SetPosition(0);
  item.BitsPerPixel = BitsFor(item.ColorMap.Count);

  TGIFData& shared = *Owner->FData;
  LocalColors = shared.ColorMap.Count > 0;
  if (!LocalColors) {
    shared.ColorMap = item.ColorMap;
    shared.BitsPerPixel = item.BitsPerPixel;
  }
  item.Width = width;
  item.Height = height;
  Owner->ScreenWidth = static_cast<std::uint16_t>(std::max<int>(Owner->ScreenWidth, Left + width));
  Owner->ScreenHeight = static_cast<std::uint16_t>(std::max<int>(Owner->ScreenHeight, Top + height));
}

// --- TGIFImage ---------------------------------------------------------------------

void TGIFImage::SaveToStream(TStream& Stream) const {
  const_cast<TGIFImage*>(this)->WriteStream(Stream, false);
}

void TGIFImage::WriteData(TStream& Stream) const {
  const_cast<TGIFImage*>(this)->WriteStream(Stream, true);
}

void TGIFImage::EncodeFrames() {
  for (const auto& frame : FItems) {
    TMemoryStream& data = frame->Image()->ImageData;
    if (data.Size() == 0) {
      data.Clear();
      frame->EncodeBitmap();
    }
    frame->UpdateExtensions();
  }
}

void TGIFImage::WriteStream(TStream& Stream, bool WriteSize) {
  if (FItems.empty()) NoDataToWrite();
  EncodeFrames();
  if (!FData->Comment.empty()) Version = 2;

  TMemoryStream gif;
  if (WriteSize) gif.SetSize(4); // filled in at the end
  gif.SetPosition(gif.Size());
  gif.WriteBuffer(Version == 2 ? "GIF89a" : "GIF87a", 6);
  UpdateScreenSize();
  WriteWord(gif, ScreenWidth);
  WriteWord(gif, ScreenHeight);
  const TGIFColorMap& global = FData->ColorMap;
  std::uint8_t packed = 0;
  std::uint8_t background = 0;
  if (global.Count > 0) {
    packed = static_cast<std::uint8_t>(GlobalTableFlag | (TableBits(global.Count) - 1) << 4 |
                                       ((FData->BitsPerPixel - 1) & 7));
    background = static_cast<std::uint8_t>(std::max(IndexOfColor(global, BackgroundColor), 0));
  }
  WriteByte(gif, packed);
  WriteByte(gif, background);
  WriteByte(gif, FData->AspectRatio);
  WriteColorMap(gif, global, global.Count);
  if (Looping && Count() > 1) WriteLoopExtension(gif, RepeatCount);
  for (const auto& frame : FItems)
    WriteFrame(gif, *frame);
  if (!FData->Comment.empty()) {
    WriteByte(gif, ExtensionIntroducer);
    WriteByte(gif, ExtensionLabels[TExtension::Comment]);
    WriteDataBlocks(gif, FData->Comment);
  }
  WriteByte(gif, Trailer);

  if (WriteSize) qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(gif.Size() - 4), gif.Memory());
  Stream.WriteBuffer(gif.Memory(), gif.Size());
}
