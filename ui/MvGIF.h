#pragma once
// GIF pictures of one or more frames, read from GIF 87a and 89a data. A frame
// keeps its LZW data as the file had it and is decoded into a bitmap on first
// use. The format's integers are little-endian.

#include "framework/base/Streams.h"
#include "framework/gui/Colors.h"
#include "framework/gui/Graphics.h"
#include "ui/GifDecoder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A colour table: the entry count, then room for 256 red, green, blue
// triples; unused entries are zero.
struct TGIFColorMap {
  std::uint32_t Count = 0;
  std::array<std::array<std::uint8_t, 3>, 256> Colors{};

  TColor Color(int Index) const {
    return Colors[Index][0] | Colors[Index][1] << 8 | static_cast<TColor>(Colors[Index][2]) << 16;
  }
};
static_assert(sizeof(TGIFColorMap) == 772);

// What the picture's frames share.
struct TGIFData {
  std::vector<std::string> Comment; // one string per line
  std::uint8_t AspectRatio = 0;     // as read
  std::uint8_t BitsPerPixel = 0;    // of the global colour table
  std::uint8_t ColorResBits = 0;
  TGIFColorMap ColorMap; // the global colour table
};

// The undecoded data of one frame.
struct TGIFItem {
  // The minimum-code-size byte, the data sub-blocks and, when the file had
  // it, the zero terminator, exactly as in the file.
  TMemoryStream ImageData;
  int Width = 0;
  int Height = 0;
  std::uint8_t PackedFields = 0; // the image descriptor's packed byte
  // Without a colour table of its own or the file's, a frame is taken to be
  // 8 bits deep, and its colours are black.
  std::uint8_t BitsPerPixel = 8;
  TGIFColorMap ColorMap; // the local table, or a copy of the global one
};

// An extension block that stood before an image.
class TExtension : public TPersistent {
public:
  enum TKind : std::uint8_t { GraphicControl = 0, PlainText = 1, Application = 2, Comment = 3 };

  void Assign(const TPersistent* Source) override;

  std::uint8_t ExtType = GraphicControl;
  // One string per data sub-block; none for a graphic control.
  std::optional<std::vector<std::string>> Data;
  // The fixed part as read: the block-size byte and up to 12 bytes. A graphic
  // control holds block size (4), packed byte (bit 0: transparent index
  // present; bits 2-4: disposal), delay (16 bits, hundredths of a second),
  // transparent index, terminator; an application block size (11) and
  // identifier with authentication code; a plain text block size (12) and 12
  // bytes.
  std::array<std::uint8_t, 13> Header{};
};

class TAnimatedCursorImage;
class TGIFImage;

// One frame of a picture. A frame made without an owner (from the class
// registry) stands alone until a picture takes it over by Assign.
// The private MIME type of the clipboard format "GIF Image", which carries
// TGIFImage pictures (registered with TPicture when the program starts).
const QString& GifClipboardFormat();

class TGIFFrame : public TPersistent {
public:
  explicit TGIFFrame(TGIFImage* Owner = nullptr);
  ~TGIFFrame() override;

  // Another frame: its data is shared, its bitmap copied. A TGIFImage: its
  // current frame (the first when none is current), or nothing when it has no
  // frames. Another graphic: its picture as a new bitmap, with the colour
  // that was see-through in it as the transparent colour. Nullptr: nothing.
  // The owner's screen then fits its frames again.
  void Assign(const TPersistent* Source) override;
  // A frame or a GIF picture is assigned from this frame; another graphic
  // gets the bitmap, and a TBitmap also the transparent colour.
  void AssignTo(TPersistent* Dest) const override;

  // Releases the shared data and takes a fresh, empty TGIFItem.
  void NewImage();
  // Shown instead of what the data decodes to.
  void SetBitmap(std::unique_ptr<TBitmap> Value) { FBitmap = std::move(Value); }
  // The decoded bitmap, made from the data on first use; an empty bitmap for a
  // frame without data.
  TBitmap* Bitmap();
  bool HasBitmap() const { return FBitmap && !FBitmap->Empty(); }
  const std::shared_ptr<TGIFItem>& Image() const { return FImage; }
  std::uint8_t BitsPerPixel() const { return FImage->BitsPerPixel; }
  void SetBitsPerPixel(std::uint8_t Value) { FImage->BitsPerPixel = Value; }

  // Left + width and top + height, without decoding; a frame that has neither
  // a bitmap nor data has no size.
  int Right() const;
  int Bottom() const;

  // The lines of the frame's comment extension; with Create, the extension is
  // added when the frame has none. Null without one.
  std::vector<std::string>* Comment(bool Create);

  // Reads the image descriptor, the colour table and the data sub-blocks
  // from the picture's data; the extensions that stood before it apply.
  void LoadFromStream(TStream& Stream, std::vector<std::unique_ptr<TExtension>> Extensions);

  // Before writing (MvGIFWriter.cpp): the graphic-control extension is made
  // to say what the fields say (one is added when a field needs it), comment
  // extensions without lines are dropped, and any extension left makes the
  // picture's version 89a.
  void UpdateExtensions();
  // The data and colour table made anew from the bitmap, reduced to 8 bits
  // when it has more (to grey when Grayscale); the first frame encoded fills
  // the picture's global table, later ones keep a local one. Raises
  // EInvalidGraphicOperation "No GIF Data to write" without a bitmap.
  void EncodeBitmap();

  TGIFImage* Owner;
  std::vector<std::unique_ptr<TExtension>> Extensions; // in file order
  int Left = 0;
  int Top = 0;
  bool Interlaced = false;
  bool Corrupted = false;
  bool Grayscale = false;
  TColor TransparentColor = clNone;
  std::uint16_t AnimateInterval = 0; // milliseconds
  std::uint8_t Disposal = 0;         // the graphic control's disposal method, 0..7
  bool LocalColors = false;          // the frame has its own colour table

private:
  void ApplyGraphicControls();
  void AssignFrame(const TGIFFrame& Source);
  void AssignGraphic(const TGraphic& Source);

  std::unique_ptr<TBitmap> FBitmap;
  std::shared_ptr<TGIFItem> FImage;
};

class TGIFImage : public TGraphic {
public:
  TGIFImage();
  ~TGIFImage() override;

  // Back to the empty picture: fresh shared data, no frames.
  void NewImage();

  // The current frame's bitmap size; 0 without a current frame.
  int Width() const override;
  int Height() const override;
  bool Empty() const override;
  // True only while some frame has a transparent colour.
  bool Transparent() const override;
  // The colour table of the current frame's bitmap; empty without frames.
  QVector<QRgb> Palette() const;
  bool Equals(const TGraphic* Graphic) const;
  // A GIF's size is its frames'.
  void SetWidth(int Value);
  void SetHeight(int Value);

  // From the stream's position to its end, decoding the first frame.
  void LoadFromStream(TStream& Stream) override;
  // The GIF alone. Writing encodes the frames that have only a bitmap and
  // refreshes each frame's extensions, so it changes the picture's frames
  // though not what they show.
  void SaveToStream(TStream& Stream) const override;
  // The picture's data property: a 32-bit length, then the GIF.
  void ReadData(TStream& Stream);
  // The current frame stretched into Rect, its transparent colour left out
  // while the picture is Transparent.
  void WriteData(TStream& Stream) const;
  // The whole GIF is built in memory before anything reaches Stream (after
  // its 32-bit size when WriteSize), so a failure leaves Stream as it was.
  // Without frames: EInvalidGraphicOperation "No GIF Data to write".
  void WriteStream(TStream& Stream, bool WriteSize);
  // Frames keep the data they have; the others are encoded from their bitmaps.
  void EncodeFrames();

  // The clipboard (MvGIFClipboard.cpp): the first frame's bitmap as the
  // clipboard's image, and, when every frame has data, the GIF after its
  // 32-bit size under GifClipboardFormat(). Nothing without frames.
  void SaveToClipboardFormat(QMimeData& Data, const QString& Format) const override;
  // The GIF data when the clipboard has it, undecoded, with the clipboard's
  // image as the first frame's bitmap; else the clipboard's image.
  void LoadFromClipboardFormat(const QMimeData& Data, const QString& Format) override;
  void Draw(QPainter& Painter, const QRect& Rect) const override;

  // Nullptr empties the picture. Another TGIFImage shares its data and its
  // frames' data. A TGIFFrame becomes the only frame, with its picture's
  // colours. A TBitmap becomes the only frame. An animated cursor's frames
  // become frames, each shown as long as the cursor shows it; the frames that
  // show one icon share the pixels of its bitmap.
  void Assign(const TPersistent* Source) override;
  // A TGIFImage is assigned from this one; another graphic gets the current
  // frame (the first frame's bitmap when none is current), or nothing when
  // the picture is empty.
  void AssignTo(TPersistent* Dest) const override;
  // A new frame made from Graphic (see TGIFFrame::Assign), which becomes the
  // current one; the result is its index.
  virtual int AddFrame(const TGraphic* Graphic);
  // The screen becomes just large enough for every frame at its place.
  void UpdateScreenSize();

  // Size bytes from the stream. Fixed parts cut short raise EReadError "Stream
  // read error"; a frame's data cut short marks it Corrupted.
  void ReadStream(std::int64_t Size, TStream& Stream, bool Decode);

  const std::shared_ptr<TGIFData>& Data() const { return FData; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TGIFFrame* Frames(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }

  int Version = 0; // 0 unknown, 1 "87a", 2 "89a"
  int FrameIndex = -1;
  std::uint16_t ScreenWidth = 0;
  std::uint16_t ScreenHeight = 0;
  TColor BackgroundColor = clNone;
  bool Looping = false;
  std::uint16_t RepeatCount = 1;
  // Decoding reports here: starting at 0 %, running with the share of the
  // compressed data consumed, ending at 100 % (or at 0 % with the failure).
  TGifProgress OnProgress;

private:
  friend class TGIFFrame;
  void ReadBlocks(TStream& Data);
  // The extensions from here on, up to the next image or other block; the
  // separator that ends them is left in Separator.
  std::vector<std::unique_ptr<TExtension>> ReadExtensions(TStream& Data, std::uint8_t& Separator);
  // The comment extensions among them become the picture's comment.
  void TakeComments(const std::vector<std::unique_ptr<TExtension>>& Extensions);
  void AssignImage(const TGIFImage& Source);
  // An animated cursor whose icons would take more than MaxPixelBufferBytes
  // of pixels is refused with EInvalidGraphicOperation, before anything
  // changes.
  static void CheckCursorSize(const TAnimatedCursorImage& Cursor);
  void AssignCursor(const TAnimatedCursorImage& Cursor);
  // The current frame, or the first when none is current; null when there is
  // no such frame.
  TGIFFrame* ShownFrame() const;

  std::shared_ptr<TGIFData> FData;
  std::vector<std::unique_ptr<TGIFFrame>> FItems;
};
