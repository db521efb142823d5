/*
 * Reads GIF 87a and 89a data into a TGIFImage of TGIFFrame objects and turns frames into bitmaps
 * on demand. ReadStream copies the bytes into memory, then ReadBlocks parses the header, the
 * global colour table and the blocks that follow. Each image's extensions are gathered by
 * ReadExtensions and handed to TGIFFrame::LoadFromStream, which keeps the LZW sub-blocks undecoded
 * in a shared TGIFItem. TGIFFrame::Bitmap later builds an in-memory BMP file from that item and
 * has DecodeGifPixels fill its pixels. Assign and AssignTo copy between frames, pictures, bitmaps
 * and animated cursors, and after changes the picture's screen size is refitted to its frames.
 */
#include "ui/MvGIF.h"

#include "framework/base/ClassRegistry.h"
#include "framework/gui/DibFile.h"
#include "ui/AniFile.h"
#include "ui/GifFormat.h"
#include "ui/MvDrawUtils.h"
#include "ui/MvGraph.h"

#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

using namespace GifFormat;

// RepeatCount's ceiling: a loop count read from a file is held to it.
constexpr int MaxRepeatCount = 30000;
// A frame made from an icon is drawn at 32 bits per pixel.
constexpr std::int64_t CursorPixelBytes = 4;

// Every format error in this file goes through here, so callers see EInvalidGraphicOperation with
// the message.
[[noreturn]] void Raise(const std::string& Message) {
  throw EInvalidGraphicOperation(Message);
}

[[noreturn]] void WrongColorCount() {
  Raise("Wrong number of colors; must be a power of 2");
}

// ReadBuffer is relied on to raise when the byte is missing, so the zero default is only an
// initial value.
std::uint8_t ReadByte(TStream& Stream) {
  std::uint8_t b = 0;
  Stream.ReadBuffer(&b, 1);
  return b;
}

bool AtEnd(TStream& Stream) {
  return Stream.Position() >= Stream.Size();
}

// Bits is 1..8, because callers derive it as (packed & 7) + 1, so Count is 2..256 and the read is
// 6..768 bytes. Entries beyond Count stay zero because the map is reset first.
void ReadColorMap(TStream& Stream, int Bits, TGIFColorMap& Map) {
  Map = TGIFColorMap();
  Map.Count = 1u << Bits;
  Stream.ReadBuffer(Map.Colors.data(), Map.Count * 3);
}

// Compares exactly three characters without regard to case, so "gif89A" still matches "GIF" and
// then "89a".
bool SameLetters(const char* Bytes, const char* Text) {
  for (int i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(Bytes[i])) !=
        std::tolower(static_cast<unsigned char>(Text[i])))
      return false;
  return true;
}

// Skips the zero bytes that some writers leave between blocks; 0 at the end.
std::uint8_t ReadSeparator(TStream& Stream) {
  while (!AtEnd(Stream))
    if (const std::uint8_t b = ReadByte(Stream)) return b;
  return 0;
}

// Reads GIF data sub-blocks: each is a length byte followed by that many bytes, and a zero length
// ends the chain. Running out of stream also ends it, without error.
std::vector<std::string> ReadDataBlocks(TStream& Stream) {
  std::vector<std::string> blocks;
  while (!AtEnd(Stream)) {
    const std::uint8_t count = ReadByte(Stream);
    if (count == 0) break;
    std::string block(count, '\0');
    Stream.ReadBuffer(block.data(), count);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Reads the label and then the fixed part into Header, so Header[0] is the block-size byte. For
// example, a graphic control's 6 bytes are size 4, packed, a 16-bit delay, index and terminator. A
// comment has no fixed part, so headerSize stays 0.
std::unique_ptr<TExtension> ReadExtension(TStream& Stream) {
  auto extension = std::make_unique<TExtension>();
  const std::uint8_t label = ReadByte(Stream);
  int headerSize = 0;
  switch (label) {
  case 0xF9:
    extension->ExtType = TExtension::GraphicControl;
    headerSize = 6;
    break;
  case 0x01:
    extension->ExtType = TExtension::PlainText;
    headerSize = 13;
    break;
  case 0xFF:
    extension->ExtType = TExtension::Application;
    headerSize = 12;
    break;
  case 0xFE:
    extension->ExtType = TExtension::Comment;
    break;
  // Any other label ends parsing with an exception, so the caller never sees an extension of
  // unknown type.
  default: {
    char text[64];
    std::snprintf(text, sizeof text, "Unrecognized extension block: %.2x", label);
    Raise(text);
  }
  }
  Stream.ReadBuffer(extension->Header.data(), headerSize);
  // A graphic control's terminator was read as part of its 6 header bytes; the other kinds are
  // followed by sub-blocks.
  if (extension->ExtType != TExtension::GraphicControl) extension->Data = ReadDataBlocks(Stream);
  return extension;
}

// An application extension that asks for the animation to loop, with its
// count in the first data sub-block after the byte 1.
bool IsLoopExtension(const TExtension& Extension) {
  // Header[0] holds the identifier's length as read (11 for a well-formed block). The identifier
  // is compared only when that length fits in the 12 bytes after the size byte.
  if (!Extension.Data || Extension.Data->empty()) return false;
  const std::size_t length = Extension.Header[0];
  auto names = [&](const char* identifier) {
    return length <= 11 && std::memcmp(Extension.Header.data() + 1, identifier, length) == 0;
  };
  const std::string& first = Extension.Data->front();
  // The first sub-block must be at least 3 bytes: the byte 1, then the loop count's low and high
  // bytes, which ReadExtensions reads.
  return (names("NETSCAPE2.0") || names("ANIMEXTS1.0")) && first.size() >= 3 && first[0] == 1;
}

// An animated cursor shows a frame for a number of jiffies (1/60 s); a frame
// of ours for milliseconds, at most 65535.
std::uint16_t MillisecondsOfJiffies(std::int32_t Jiffies) {
  // 100/6 is 1000/60 milliseconds per jiffy: 3 jiffies give 300/6 = 50 ms, and 4000 jiffies give
  // 66666 ms, clamped to 65535. A negative rate gives 0.
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(std::int64_t{Jiffies} * 100 / 6, 0, 0xFFFF));
}

TColor ColorOfRgb(QRgb Rgb) {
  // Packs red into the low byte and blue into bits 16-23, the same layout TGIFColorMap::Color
  // produces.
  return TColor(qBlue(Rgb)) << 16 | TColor(qGreen(Rgb)) << 8 | TColor(qRed(Rgb));
}

QRgb RgbOfColor(TColor Color) {
  return ColorToRGB(Color).rgb();
}

// Only the first comment extension is found; later ones are not looked at.
TExtension* CommentExtension(const std::vector<std::unique_ptr<TExtension>>& Extensions) {
  for (const auto& extension : Extensions)
    if (extension->ExtType == TExtension::Comment) return extension.get();
  return nullptr;
}

} // namespace

// Data is copied only when the source has some, so a source without data leaves this extension's
// Data as it was.
void TExtension::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TExtension*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  ExtType = source->ExtType;
  Header = source->Header;
  if (source->Data) Data = *source->Data;
}

// --- TGIFFrame ---------------------------------------------------------------------

TGIFFrame::TGIFFrame(TGIFImage* Owner) : Owner(Owner) {
  // Every frame starts with its own empty item, so FImage is never null.
  NewImage();
}

TGIFFrame::~TGIFFrame() = default;

// Makes a fresh item rather than clearing the old one, because frames assigned from this one may
// share the old item.
void TGIFFrame::NewImage() {
  FImage = std::make_shared<TGIFItem>();
  Grayscale = Corrupted = Interlaced = LocalColors = false;
  TransparentColor = clNone;
  Left = Top = 0;
  AnimateInterval = 0;
  Disposal = 0;
}

// The caller has already consumed the image separator byte, so the stream stands at the 9-byte
// descriptor: left, top, width, height, then the packed byte at offset 8.
void TGIFFrame::LoadFromStream(TStream& Stream, std::vector<std::unique_ptr<TExtension>> Collected) {
  Extensions = std::move(Collected);
  TGIFItem& item = *FImage;
  item.ImageData.Clear();
  Corrupted = false;
  std::uint8_t descriptor[ImageDescriptorSize];
  Stream.ReadBuffer(descriptor, ImageDescriptorSize);
  const std::uint8_t packed = descriptor[8];
  Interlaced = (packed & InterlaceFlag) != 0;
  LocalColors = (packed & LocalTableFlag) != 0;
  if (LocalColors) {
    // Low three bits give the table size: for example, 5 gives 6 bits and a 64-entry table.
    item.BitsPerPixel = static_cast<std::uint8_t>((packed & 7) + 1);
    ReadColorMap(Stream, item.BitsPerPixel, item.ColorMap);
  } else {
    item.ColorMap = TGIFColorMap();
  }

  // The minimum code size is stored first so that ImageData can be passed whole to the decoder.
  const std::uint8_t minimumCodeSize = ReadByte(Stream);
  item.ImageData.WriteBuffer(&minimumCodeSize, 1);
  std::uint8_t block[256];
  while (!AtEnd(Stream)) {
    block[0] = ReadByte(Stream);
    // A sub-block longer than what remains marks the frame corrupt and moves to the stream's end.
    // This ends the caller's block loop too, and this frame's data is kept up to the last whole
    // sub-block.
    if (Stream.Position() + block[0] > Stream.Size()) {
      Corrupted = true;
      Stream.Seek(0, soEnd);
      break;
    }
    Stream.ReadBuffer(block + 1, block[0]);
    item.ImageData.WriteBuffer(block, block[0] + 1);
    // The zero terminator has already been stored with the blocks, which keeps the item's data as
    // the file had it.
    if (block[0] == 0) break;
  }
  if (Corrupted && !TolerateCorruptGIF) Raise("Stream read error");
  item.ImageData.SetPosition(0);

  const int width = qFromLittleEndian<std::uint16_t>(descriptor + 4);
  const int height = qFromLittleEndian<std::uint16_t>(descriptor + 6);
  // A width or height of 0 in the descriptor is taken as the logical screen's.
  item.Width = width ? width : Owner->ScreenWidth;
  item.Height = height ? height : Owner->ScreenHeight;
  Left = qFromLittleEndian<std::uint16_t>(descriptor);
  Top = qFromLittleEndian<std::uint16_t>(descriptor + 2);
  item.PackedFields = packed;
  // Without a local table the frame takes a copy of the global one, so Bitmap() needs only the
  // item.
  if (!LocalColors) item.ColorMap = Owner->FData->ColorMap;
  ApplyGraphicControls();
}

// Runs after the colour table is known, because the transparent index is turned into a colour
// through it. An index beyond the table's count keeps the previous TransparentColor.
void TGIFFrame::ApplyGraphicControls() {
  AnimateInterval = 0;
  for (const auto& extension : Extensions) {
    if (extension->ExtType != TExtension::GraphicControl) continue;
    const std::uint8_t* header = extension->Header.data();
    const std::uint8_t packed = header[1];
    const int index = header[4];
    if ((packed & TransparentFlag) == 0)
      TransparentColor = clNone;
    else if (static_cast<std::uint32_t>(index) < FImage->ColorMap.Count)
      TransparentColor = FImage->ColorMap.Color(index);
    // The delay is in hundredths of a second, so 7 becomes 70 ms. With several graphic controls
    // the longest delay wins, while transparency and disposal come from the last one.
    const int delay = qFromLittleEndian<std::uint16_t>(header + 2) * 10;
    AnimateInterval = static_cast<std::uint16_t>(std::max<int>(delay, AnimateInterval));
    Disposal = static_cast<std::uint8_t>((packed & 0x1C) >> 2);
  }
}

// A comment extension without data gets an empty line list, so a non-null result can always be
// filled.
std::vector<std::string>* TGIFFrame::Comment(bool Create) {
  TExtension* extension = CommentExtension(Extensions);
  if (!extension) {
    if (!Create) return nullptr;
    Extensions.push_back(std::make_unique<TExtension>());
    extension = Extensions.back().get();
    extension->ExtType = TExtension::Comment;
  }
  if (!extension->Data) extension->Data.emplace();
  return &*extension->Data;
}

void TGIFFrame::Assign(const TPersistent* Source) {
  if (!Source) {
    NewImage();
    FBitmap.reset();
  } else if (const auto* frame = dynamic_cast<const TGIFFrame*>(Source)) {
    AssignFrame(*frame);
  } else if (const auto* image = dynamic_cast<const TGIFImage*>(Source)) {
    // A picture without frames gives nullptr, which empties this frame. Returning here skips a
    // second screen refit, since the recursive call already did one.
    Assign(image->ShownFrame());
    return;
  } else if (const auto* graphic = dynamic_cast<const TGraphic*>(Source)) {
    AssignGraphic(*graphic);
  } else {
    TPersistent::Assign(Source);
    return;
  }
  // Owner is null for a frame made alone, so it has no screen to fit.
  if (Owner) Owner->UpdateScreenSize();
}

void TGIFFrame::AssignFrame(const TGIFFrame& Source) {
  if (&Source == this) return;
  // The item is shared, not copied, so both frames decode the same data; NewImage on either gives
  // it a fresh item without touching the other.
  FImage = Source.FImage;
  // The colours of a frame from another picture cannot be that picture's
  // global table.
  LocalColors = Source.Owner == Owner ? Source.LocalColors : true;
  Left = Source.Left;
  Top = Source.Top;
  Interlaced = Source.Interlaced;
  // A bitmap of our own would show the picture this frame had before.
  FBitmap.reset();
  // An empty source bitmap is not copied, so this frame falls back to decoding the shared data.
  if (Source.HasBitmap()) {
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(Source.FBitmap.get());
  }
  TransparentColor = Source.TransparentColor;
  AnimateInterval = Source.AnimateInterval;
  Disposal = Source.Disposal;
  Grayscale = Source.Grayscale;
  Corrupted = Source.Corrupted;
  // Only a non-empty comment is carried over; this frame's other extensions are kept as they were.
  if (const TExtension* comment = CommentExtension(Source.Extensions);
      comment && comment->Data && !comment->Data->empty())
    *Comment(true) = *comment->Data;
}

void TGIFFrame::AssignGraphic(const TGraphic& Source) {
  NewImage();
  FBitmap.reset();
  // An empty graphic leaves the frame empty, with no bitmap.
  if (Source.Empty()) return;
  FBitmap = std::make_unique<TBitmap>();
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(&Source)) {
    FBitmap->Assign(bitmap);
    // The bitmap's transparent colour is converted from QRgb into TColor layout.
    if (Source.Transparent()) TransparentColor = ColorOfRgb(bitmap->TransparentColor());
    return;
  }
  // Other pictures are drawn over the brush colour, which then shows where
  // they were see-through.
  FBitmap->SetSize(Source.Width(), Source.Height());
  TCanvas& canvas = FBitmap->Canvas();
  canvas.FillRect(QRect(0, 0, Source.Width(), Source.Height()));
  canvas.Draw(0, 0, Source);
  canvas.Release();
  // The fill used the canvas's brush colour, so that colour now marks the pixels the source left
  // uncovered.
  if (Source.Transparent()) TransparentColor = ColorOfRgb(canvas.BrushColor().rgb());
}

void TGIFFrame::AssignTo(TPersistent* Dest) const {
  // A GIF destination copies the frame through its own Assign, which also shares the item.
  if (dynamic_cast<TGIFFrame*>(Dest) || dynamic_cast<TGIFImage*>(Dest)) {
    Dest->Assign(this);
    return;
  }
  auto* graphic = dynamic_cast<TGraphic*>(Dest);
  if (!graphic) {
    TPersistent::AssignTo(Dest);
    return;
  }
  // Decoding on first use leaves the frame as it was.
  graphic->Assign(const_cast<TGIFFrame*>(this)->Bitmap());
  auto* bitmap = dynamic_cast<TBitmap*>(Dest);
  if (!bitmap || TransparentColor == clNone) return;
  bitmap->SetTransparentColor(RgbOfColor(TransparentColor));
  bitmap->SetTransparent(true);
}

// Prefers the bitmap's size, because it may differ from the descriptor when the frame was made
// from another graphic.
int TGIFFrame::Right() const {
  if (HasBitmap()) return Left + FBitmap->Width();
  return Left + (FImage->ImageData.Size() > 0 ? FImage->Width : 0);
}

int TGIFFrame::Bottom() const {
  if (HasBitmap()) return Top + FBitmap->Height();
  return Top + (FImage->ImageData.Size() > 0 ? FImage->Height : 0);
}

// A non-empty bitmap is returned as is. Otherwise a new one replaces any empty one, so each call
// without data makes a fresh empty bitmap.
TBitmap* TGIFFrame::Bitmap() {
  if (HasBitmap()) return FBitmap.get();
  FBitmap = std::make_unique<TBitmap>();
  TGIFItem& item = *FImage;
  // A frame without area (the screen's size of 0 taken) has nothing to show.
  if (item.ImageData.Size() == 0 || item.Width == 0 || item.Height == 0) return FBitmap.get();

  int bitCount = 0;
  // GIF depths map to the nearest BMP depth: 1 stays 1, 2-4 become 4, 5-8 become 8. A depth of 0
  // or above 8 raises the wrong-colour-count error.
  switch (item.BitsPerPixel) {
  case 1:
    bitCount = 1;
    break;
  case 2:
  case 3:
  case 4:
    bitCount = 4;
    break;
  case 5:
  case 6:
  case 7:
  case 8:
    bitCount = 8;
    break;
  default:
    WrongColorCount();
  }
  const std::int64_t rowSize = DibRowSize(item.Width, bitCount);
  const std::int64_t imageSize = rowSize * item.Height;
  // The size is checked in 64 bits before the buffer is allocated, so a huge descriptor raises
  // instead of allocating.
  if (imageSize > MaxPixelBufferBytes)
    Raise("GIF frame of " + std::to_string(item.Width) + " x " + std::to_string(item.Height) +
          " pixels is too large");
  const int tableEntries = 1 << bitCount;
  // Pixels begin after the file header, the info header and 4 bytes for each table entry; at 8
  // bits that is 1024 table bytes.
  const std::int64_t pixelsAt = DibFileHeaderSize + DibInfoHeaderSize + 4 * tableEntries;

  TMemoryStream file;
  file.SetSize(pixelsAt + imageSize);
  std::uint8_t* p = file.Memory();
  // Writes a BMP file header and BITMAPINFOHEADER fields; the positive height is written as it
  // stands.
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(pixelsAt + imageSize), p + 2);
  qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(pixelsAt), p + 10);
  std::uint8_t* info = p + DibFileHeaderSize;
  qToLittleEndian<std::uint32_t>(DibInfoHeaderSize, info);
  qToLittleEndian<std::int32_t>(item.Width, info + 4);
  qToLittleEndian<std::int32_t>(item.Height, info + 8);
  qToLittleEndian<std::uint16_t>(1, info + 12);
  qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(bitCount), info + 14);
  qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(imageSize), info + 20);
  // The entry count is taken in a byte: 256 entries, or none at all, copy the
  // whole table (all black when the frame has none).
  const int copied =
      std::min(tableEntries, (item.ColorMap.Count & 0xFF) == 0 ? 256 : int(item.ColorMap.Count & 0xFF));
  std::uint8_t* table = info + DibInfoHeaderSize;
  for (int i = 0; i < tableEntries; ++i) {
    std::uint8_t* entry = table + 4 * i;
    if (i < copied) {
      // GIF tables store red, green, blue; BMP entries want blue, green, red, reserved.
      entry[0] = item.ColorMap.Colors[i][2];
      entry[1] = item.ColorMap.Colors[i][1];
      entry[2] = item.ColorMap.Colors[i][0];
      entry[3] = 0;
    } else {
      std::memset(entry, 0x80, 4);
    }
  }

  const TGifPixels pixels{p + pixelsAt, item.Width, item.Height, bitCount, rowSize, Interlaced};
  item.ImageData.SetPosition(0);
  // The decoder writes straight into the BMP's pixel area. It returns whether the data was
  // corrupt, which can only add to Corrupted set while reading.
  const bool corrupt =
      DecodeGifPixels(item.ImageData, pixels, item.BitsPerPixel, Owner ? Owner->OnProgress : TGifProgress());
  Corrupted = Corrupted || corrupt;
  file.SetPosition(0);
  // The bitmap is built by loading the finished BMP file, so the header and table above must match
  // what was decoded.
  FBitmap->LoadFromStream(file);
  return FBitmap.get();
}

// --- TGIFImage ---------------------------------------------------------------------

TGIFImage::TGIFImage() {
  NewImage();
  // Transparent is on by default, but Transparent() still reports false until some frame has a
  // transparent colour.
  SetTransparent(true);
}

TGIFImage::~TGIFImage() {
  // Cleared before the frames are destroyed, so no change is reported during destruction.
  OnChange = nullptr;
}

void TGIFImage::NewImage() {
  // A new TGIFData, so pictures that shared the old data through AssignImage keep it unchanged.
  FData = std::make_shared<TGIFData>();
  FItems.clear();
  FrameIndex = -1;
  BackgroundColor = clNone;
  RepeatCount = 1;
  Looping = false;
  Version = 0;
}

int TGIFImage::Width() const {
  if (FrameIndex < 0 || FrameIndex >= Count()) return 0;
  // Decodes the current frame if it has not been decoded yet, so asking the size can raise on bad
  // data.
  return Frames(FrameIndex)->Bitmap()->Width();
}

int TGIFImage::Height() const {
  if (FrameIndex < 0 || FrameIndex >= Count()) return 0;
  return Frames(FrameIndex)->Bitmap()->Height();
}

TGIFFrame* TGIFImage::ShownFrame() const {
  // FrameIndex -1 falls back to frame 0.
  const int index = std::max(FrameIndex, 0);
  return index < Count() ? Frames(index) : nullptr;
}

bool TGIFImage::Empty() const {
  const TGIFFrame* frame = ShownFrame();
  if (!frame) return true;
  // Checked without decoding: a frame with data counts as not empty even before Bitmap() is
  // called.
  if (frame->HasBitmap()) return false;
  return frame->Image()->ImageData.Size() == 0;
}

bool TGIFImage::Transparent() const {
  return TGraphic::Transparent() && std::any_of(FItems.begin(), FItems.end(), [](const auto& frame) {
           return frame->TransparentColor != clNone;
         });
}

QVector<QRgb> TGIFImage::Palette() const {
  TGIFFrame* frame = ShownFrame();
  return frame ? frame->Bitmap()->Palette() : QVector<QRgb>();
}

bool TGIFImage::Equals(const TGraphic* Graphic) const {
  const auto* other = dynamic_cast<const TGIFImage*>(Graphic);
  // Equal only when both share the same TGIFData object, such as after AssignImage; two separate
  // loads of one file are not equal.
  return other && other->FData == FData;
}

void TGIFImage::SetWidth(int) {
  Raise("Cannot change the Size of a GIF image");
}

void TGIFImage::SetHeight(int) {
  Raise("Cannot change the Size of a GIF image");
}

void TGIFImage::LoadFromStream(TStream& Stream) {
  // Everything from the current position to the end is read, and frame 0 is decoded.
  ReadStream(Stream.Size() - Stream.Position(), Stream, true);
}

void TGIFImage::ReadData(TStream& Stream) {
  std::uint32_t length = 0;
  // The length is stored little-endian and converted after reading the raw bytes.
  Stream.ReadBuffer(&length, 4);
  ReadStream(qFromLittleEndian(length), Stream, true);
}

void TGIFImage::Draw(QPainter& Painter, const QRect& Rect) const {
  // A frame is drawn only while FrameIndex is valid; -1 draws nothing even though ShownFrame()
  // would give frame 0.
  if (FrameIndex < 0 || FrameIndex >= Count()) return;
  TGIFFrame* frame = Frames(FrameIndex);
  const TBitmap& bitmap = *frame->Bitmap();
  if (frame->TransparentColor == clNone || !Transparent()) {
    bitmap.Draw(Painter, Rect);
    return;
  }
  // A frame of two colours decodes into a monochrome bitmap, which the
  // general routine keys on white; its transparent colour may be either.
  if (bitmap.Monochrome()) {
    TransparentStretchBlt(Painter, Rect, bitmap.Image(), bitmap.Image().rect(),
                          RgbOfColor(frame->TransparentColor));
    return;
  }
  StretchBitmapTransparent(Painter, bitmap, frame->TransparentColor, Rect.x(), Rect.y(), Rect.width(),
                           Rect.height(), 0, 0, bitmap.Width(), bitmap.Height());
}

void TGIFImage::Assign(const TPersistent* Source) {
  // Self-assignment returns early, because restart() would discard the frames and data being
  // copied.
  if (Source == this) return;
  // The source may be one of this picture's frames or its bitmap: the old
  // frames stay until it has been copied.
  std::vector<std::unique_ptr<TGIFFrame>> previous;
  // Moving the frames into previous keeps them alive until this function returns, while NewImage
  // clears the picture.
  auto restart = [&] {
    previous = std::move(FItems);
    NewImage();
  };
  if (!Source) {
    restart();
  } else if (const auto* image = dynamic_cast<const TGIFImage*>(Source)) {
    AssignImage(*image);
  } else if (const auto* frame = dynamic_cast<const TGIFFrame*>(Source)) {
    // The colours are taken before restart(), because the frame's owner may be this picture and
    // restart() replaces FData. The shared_ptr keeps the old data alive.
    std::shared_ptr<TGIFData> colours = frame->Owner ? frame->Owner->FData : std::make_shared<TGIFData>();
    restart();
    FData->AspectRatio = colours->AspectRatio;
    FData->BitsPerPixel = colours->BitsPerPixel;
    FData->ColorResBits = colours->ColorResBits;
    FData->ColorMap = colours->ColorMap;
    FItems.push_back(std::make_unique<TGIFFrame>(this));
    FrameIndex = 0;
    FItems.back()->Assign(frame);
    Version = 1;
  } else if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
    restart();
    AddFrame(bitmap);
  } else if (const auto* cursor = dynamic_cast<const TAnimatedCursorImage*>(Source)) {
    // Checked before restart(), so an oversized cursor raises with the picture unchanged.
    CheckCursorSize(*cursor);
    restart();
    AssignCursor(*cursor);
  } else {
    TGraphic::Assign(Source);
    return;
  }
  // Every branch that changed the picture ends here; the other branches return early and report
  // nothing.
  Changed();
}

void TGIFImage::CheckCursorSize(const TAnimatedCursorImage& Cursor) {
  std::unordered_set<const TIcon*> icons;
  std::int64_t bytes = 0;
  for (int i = 0; i < Cursor.Count(); ++i) {
    const TIcon* icon = Cursor.FrameIcon(i);
    // Icons shown by several frames are counted once, at 4 bytes per pixel: two distinct 32 x 32
    // icons over ten frames give 2 * 32 * 32 * 4 = 8192 bytes.
    if (icons.insert(icon).second) bytes += std::int64_t{icon->Width()} * icon->Height() * CursorPixelBytes;
  }
  if (bytes > MaxPixelBufferBytes)
    Raise("Animated cursor of " + std::to_string(icons.size()) + " icons is too large for a GIF image");
}

void TGIFImage::AssignCursor(const TAnimatedCursorImage& Cursor) {
  BackgroundColor = clWindow;
  // The frames that show one icon share the pixels of the first one's bitmap.
  std::unordered_map<const TIcon*, TGIFFrame*> shown;
  for (int i = 0; i < Cursor.Count(); ++i) {
    // Made without an owner, so that the screen is fitted once, at the end,
    // rather than over all frames made so far at each frame.
    auto frame = std::make_unique<TGIFFrame>();
    // The reference into the map is written on a first sighting, so later frames of the same icon
    // find this frame.
    TGIFFrame*& first = shown[Cursor.FrameIcon(i)];
    if (first) {
      // Assigning the earlier frame's bitmap copies its pixels, and the transparent colour is
      // copied separately.
      frame->Assign(first->Bitmap());
      frame->TransparentColor = first->TransparentColor;
    } else {
      frame->Assign(Cursor.FrameIcon(i));
      first = frame.get();
    }
    frame->AnimateInterval = MillisecondsOfJiffies(Cursor.Frames(i)->JiffRate);
    // The owner is set only after Assign, so no refit happens per frame.
    frame->Owner = this;
    FItems.push_back(std::move(frame));
  }
  if (FItems.empty()) return;
  // The last cursor frame becomes current; a single frame gives version 87a and several give 89a.
  FrameIndex = Count() - 1;
  Version = Count() > 1 ? 2 : 1;
  UpdateScreenSize();
}

void TGIFImage::AssignImage(const TGIFImage& Source) {
  // The frames' items are shared through frame Assign, and FData is shared too.
  FData = Source.FData;
  Version = Source.Version;
  BackgroundColor = Source.BackgroundColor;
  RepeatCount = Source.RepeatCount;
  Looping = Source.Looping;
  FItems.clear();
  for (const auto& sourceFrame : Source.FItems) {
    auto frame = std::make_unique<TGIFFrame>(this);
    frame->Assign(sourceFrame.get());
    // Set after Assign because AssignFrame forces LocalColors for frames from another picture,
    // while here the global table is shared.
    frame->LocalColors = sourceFrame->LocalColors;
    FItems.push_back(std::move(frame));
  }
  ScreenWidth = Source.ScreenWidth;
  ScreenHeight = Source.ScreenHeight;
  FrameIndex = Source.FrameIndex;
}

void TGIFImage::AssignTo(TPersistent* Dest) const {
  if (auto* image = dynamic_cast<TGIFImage*>(Dest)) {
    image->Assign(this);
    return;
  }
  auto* graphic = dynamic_cast<TGraphic*>(Dest);
  if (!graphic) {
    TGraphic::AssignTo(Dest);
    return;
  }
  if (Empty()) {
    // A bitmap is emptied by an empty one rather than by nothing.
    const TBitmap empty;
    if (dynamic_cast<TBitmap*>(graphic))
      graphic->Assign(&empty);
    else
      graphic->Assign(nullptr);
    return;
  }
  // With no current frame, only the bitmap is copied, so the destination does not get the first
  // frame's transparent colour.
  if (FrameIndex < 0)
    graphic->Assign(Frames(0)->Bitmap());
  else
    ShownFrame()->AssignTo(graphic);
}

int TGIFImage::AddFrame(const TGraphic* Graphic) {
  FItems.push_back(std::make_unique<TGIFFrame>(this));
  const int index = Count() - 1;
  try {
    // Before the new frame is current, so that a picture adding itself adds a
    // copy of the frame it shows.
    FItems.back()->Assign(Graphic);
  } catch (...) {
    // A failed Assign leaves the frame list and FrameIndex as they were before the call.
    FItems.pop_back();
    throw;
  }
  FrameIndex = index;
  // Never lowers the version: any second frame makes the picture 89a.
  if (Version == 0) Version = 1;
  if (Count() > 1) Version = 2;
  return index;
}

void TGIFImage::UpdateScreenSize() {
  int width = 0;
  int height = 0;
  for (const auto& frame : FItems) {
    width = std::max(width, frame->Right());
    height = std::max(height, frame->Bottom());
  }
  // Screen sizes are 16-bit in the format, so wider extents are clamped to 65535.
  ScreenWidth = static_cast<std::uint16_t>(std::min(width, 0xFFFF));
  ScreenHeight = static_cast<std::uint16_t>(std::min(height, 0xFFFF));
}

void TGIFImage::ReadStream(std::int64_t Size, TStream& Stream, bool Decode) {
  // The picture is emptied before the size check, so a bad size still leaves it empty.
  NewImage();
  // The announced size is checked against the bytes present before anything
  // is allocated for it.
  if (Size < 0 || Size > Stream.Size() - Stream.Position()) throw EReadError();
  TMemoryStream data;
  // The whole GIF is copied into memory first, so parsing never reads past Size bytes in the
  // caller's stream.
  data.CopyFrom(Stream, Size);
  data.SetPosition(0);
  if (Size > 0) ReadBlocks(data);
  if (!FItems.empty()) {
    FrameIndex = 0;
    // Only frame 0 is decoded here; the others wait until their bitmaps are asked for.
    if (Decode) Frames(0)->Bitmap();
  }
  Changed();
}

void TGIFImage::ReadBlocks(TStream& Data) {
  char signature[6];
  Data.ReadBuffer(signature, 6);
  if (!SameLetters(signature, "GIF")) Raise("Unknown GIF version");
  if (SameLetters(signature + 3, "87a"))
    Version = 1;
  else if (SameLetters(signature + 3, "89a"))
    Version = 2;
  else
    Raise("Unknown GIF version");

  std::uint8_t screen[LogicalScreenSize];
  Data.ReadBuffer(screen, LogicalScreenSize);
  ScreenWidth = qFromLittleEndian<std::uint16_t>(screen);
  ScreenHeight = qFromLittleEndian<std::uint16_t>(screen + 2);
  const std::uint8_t packed = screen[4];
  FData->AspectRatio = screen[6];
  FData->BitsPerPixel = static_cast<std::uint8_t>((packed & 7) + 1);
  FData->ColorResBits = static_cast<std::uint8_t>(((packed & 0x70) >> 4) + 1);
  if (packed & 0x80) {
    ReadColorMap(Data, FData->BitsPerPixel, FData->ColorMap);
    // The background index counts only when it falls inside the global table; otherwise
    // BackgroundColor stays clNone.
    if (screen[5] < FData->ColorMap.Count) BackgroundColor = FData->ColorMap.Color(screen[5]);
  }

  std::uint8_t separator = ReadSeparator(Data);
  // Parsing stops at a 0 separator, the trailer or the data's end, so a file without a trailer
  // still loads.
  while (separator != 0 && separator != Trailer && !AtEnd(Data)) {
    std::vector<std::unique_ptr<TExtension>> extensions = ReadExtensions(Data, separator);
    if (separator == ImageSeparator) {
      auto frame = std::make_unique<TGIFFrame>(this);
      // Sets the global depth first; LoadFromStream replaces it when the frame has a local table.
      if (FData->ColorMap.Count > 0) frame->SetBitsPerPixel(FData->BitsPerPixel);
      frame->LoadFromStream(Data, std::move(extensions));
      FItems.push_back(std::move(frame));
      separator = AtEnd(Data) ? Trailer : ReadSeparator(Data);
      // Any byte after an image that is not a known block start is turned into 0, which ends
      // parsing instead of raising.
      if (separator != ExtensionIntroducer && separator != ImageSeparator && separator != Trailer)
        separator = 0;
      continue;
    }
    // Extensions not followed by an image are kept only to take their comments, and only while the
    // picture has no comment yet. A separator that is no known block and has no extensions before
    // it raises.
    if (FData->Comment.empty() && !extensions.empty()) {
      TakeComments(extensions);
    } else if (separator != 0 && separator != Trailer) {
      Raise("Stream read error");
    }
  }
}

std::vector<std::unique_ptr<TExtension>> TGIFImage::ReadExtensions(TStream& Data, std::uint8_t& Separator) {
  std::vector<std::unique_ptr<TExtension>> collected;
  while (Separator == ExtensionIntroducer) {
    std::unique_ptr<TExtension> extension = ReadExtension(Data);
    switch (extension->ExtType) {
    // Text drawn over the picture is not shown, and the graphic controls
    // before it were meant for it.
    case TExtension::PlainText:
      // A plain-text block throws away the extensions gathered so far, so a graphic control before
      // it does not reach the next image.
      collected.clear();
      break;
    case TExtension::Application:
      if (IsLoopExtension(*extension)) {
        const std::string& first = extension->Data->front();
        Looping = true;
        // The loop count is a little-endian 16-bit value in bytes 1-2 of the first sub-block; 0x10
        // 0x27 gives 10000, and anything above 30000 is held to 30000.
        const int count = static_cast<std::uint8_t>(first[1]) + static_cast<std::uint8_t>(first[2]) * 256;
        RepeatCount = static_cast<std::uint16_t>(std::min(count, MaxRepeatCount));
      }
      break;
    default:
      collected.push_back(std::move(extension));
    }
    // At the stream's end the trailer is assumed, which ends the loop here and in ReadBlocks.
    Separator = AtEnd(Data) ? Trailer : ReadSeparator(Data);
  }
  return collected;
}

void TGIFImage::TakeComments(const std::vector<std::unique_ptr<TExtension>>& Extensions) {
  bool first = true;
  for (const auto& extension : Extensions) {
    if (extension->ExtType != TExtension::Comment) continue;
    // Comments from separate extensions are kept apart by an extra line holding "\r\n\r\n".
    if (!first) FData->Comment.emplace_back("\r\n\r\n");
    first = false;
    FData->Comment.insert(FData->Comment.end(), extension->Data->begin(), extension->Data->end());
  }
}

namespace {

// Any picture of the program can hold a GIF file.
const bool Registered = [] {
  TPicture::RegisterFileFormat(
      "gif", [] { return std::make_unique<TGIFImage>(); }, "CompuServe GIF Image");
  RegisterPersistentClass<TGIFFrame>();
  RegisterPersistentClass<TGIFImage>();
  return true;
}();

} // namespace
