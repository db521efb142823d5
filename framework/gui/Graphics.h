#pragma once
// Pictures: TGraphic is any picture that can be loaded, saved and drawn;
// TBitmap holds its pixels in a QImage; TCanvas paints on a bitmap through a
// QPainter it opens when first asked and ends before the pixels are read;
// TPicture holds one graphic of whichever class a file's extension names.
//
// Picture classes are registered by file extension (lower case, no dot);
// "bmp", "jpg" and "jpeg" are known from the start. Loading a file into a
// picture reads it into a new graphic first, so a file that cannot be read
// leaves the picture's graphic as it was; the EInvalidGraphic raised names
// the file.

#include "framework/base/Component.h"
#include "framework/base/GraphicErrors.h"
#include "framework/base/Streams.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

class QMimeData;
class TGraphic;

class TCanvas {
public:
  explicit TCanvas(QPaintDevice& Device) : FDevice(Device) {}
  ~TCanvas() { Release(); }
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Opens the painter on first use.
  QPainter& Painter();
  // Ends painting, so that the device's pixels can be read.
  void Release();

  void FillRect(const QRect& Rect, const QColor& Color) { Painter().fillRect(Rect, Color); }
  // The colour areas are filled with when no other is given; white at first.
  QColor BrushColor() const { return FBrushColor; }
  void SetBrushColor(const QColor& Value) { FBrushColor = Value; }
  void FillRect(const QRect& Rect) { FillRect(Rect, FBrushColor); }
  void Draw(int X, int Y, const TGraphic& Graphic);
  void StretchDraw(const QRect& Rect, const TGraphic& Graphic);

private:
  QPaintDevice& FDevice;
  std::unique_ptr<QPainter> FPainter;
  QColor FBrushColor = Qt::white;
};

class TGraphic : public TPersistent {
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  // Drawn see-through where the picture's transparent colour is (for a
  // bitmap, its TransparentColor). A class whose pictures may have no such
  // colour says so here, whatever was set.
  virtual bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);

  // From the stream's position to its end; EInvalidGraphic when the bytes are
  // not a picture of this class.
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) const = 0;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  // From a Qt resource of the program, by its path (":/..."); EInvalidGraphic
  // when the program holds none there.
  void LoadFromResource(const std::string& Path);
  // Stretched into Rect.
  virtual void Draw(QPainter& Painter, const QRect& Rect) const = 0;
  // The clipboard's data, which TPicture hands over with the format registered
  // for the class: by default the bytes SaveToStream writes, under Format.
  virtual void SaveToClipboardFormat(QMimeData& Data, const QString& Format) const;
  virtual void LoadFromClipboardFormat(const QMimeData& Data, const QString& Format);

  TNotifyEvent OnChange;

protected:
  void Changed();

private:
  bool FTransparent = false;
};

class TBitmap : public TGraphic {
public:
  TBitmap() = default;
  explicit TBitmap(const QImage& Image) : FImage(Image) {}
  ~TBitmap() override;

  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  bool Empty() const override { return FImage.isNull(); }
  // A new size keeps the pixels that fit; new ones are white.
  void SetSize(int Width, int Height);
  // The pixels, with any painting on the canvas finished.
  const QImage& Image() const;
  TCanvas& Canvas();

  // The pixel format by number: 1 = 1 bit (Format_Mono), 2 = 4 bits (an
  // indexed image of at most 16 colours), 3 = 8 bits (Format_Indexed8), 6 =
  // 24 bits (every other QImage format). Setting it converts the pixels; any
  // other number raises EInvalidGraphicOperation.
  int PixelFormat() const;
  void SetPixelFormat(int Value);
  bool Monochrome() const { return PixelFormat() == 1; }
  // Off turns a 1-bit bitmap into a 24-bit one.
  void SetMonochrome(bool Value);
  // The colour table of a 1-, 4- or 8-bit bitmap; empty for 24 bits.
  QVector<QRgb> Palette() const { return FImage.colorTable(); }
  void SetPalette(const QVector<QRgb>& Value);
  // Unless set, the colour of the bottom-left pixel.
  QRgb TransparentColor() const;
  void SetTransparentColor(QRgb Value);
  // Pixels live in memory only, so there is no handle to let go of.
  void Dormant() {}

  void Assign(const TPersistent* Source) override;
  // Device-independent bitmap files at the bitmap's own bit count (DibFile.h).
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  void Draw(QPainter& Painter, const QRect& Rect) const override;

private:
  void SetImage(const QImage& Image, bool FourBit);

  QImage FImage;
  // An indexed image that stands for 4 bits per pixel.
  bool FFourBit = false;
  std::optional<QRgb> FTransparentColor;
  mutable std::unique_ptr<TCanvas> FCanvas;
};

// Reads the bytes of a stream from its position to its end.
std::vector<std::uint8_t> ReadToEnd(TStream& Stream);
// The image drawn with the pixels of the given colour see-through.
QImage WithTransparentColor(const QImage& Image, QRgb Key);
// The colour of the bottom-left pixel, a picture's transparent colour unless
// one is set; black for an empty image.
QRgb BottomLeftColor(const QImage& Image);

class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;

  // Null while the picture is empty.
  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> Value);
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // The class comes from the file's extension.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

  using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;
  // Extension without the dot, any case; the description names the kind of
  // file to the user.
  static void RegisterFileFormat(const std::string& Extension, TGraphicFactory Factory,
                                 const std::string& Description = "");
  // Empty for an extension no class is registered for.
  static std::string FileFormatDescription(const std::string& Extension);

  // The clipboard carries a graphic as the bytes it writes to a stream, under
  // the clipboard format (ClipboardFormat) registered for its class.
  template <class G> static void RegisterClipboardFormat(const QString& Format) {
    RegisterClipboardFormat(Format, typeid(G), [] { return std::make_unique<G>(); });
  }
  static bool SupportsClipboardFormat(const QString& Format);
  // EInvalidGraphicOperation when the graphic's class has no clipboard format.
  void CopyToClipboard() const;
  // The first registered format the clipboard holds; EInvalidGraphic when it
  // holds none (the graphic stays).
  void PasteFromClipboard();

  TNotifyEvent OnChange;

private:
  static void RegisterClipboardFormat(const QString& Format, const std::type_info& Class,
                                      TGraphicFactory Factory);

  std::unique_ptr<TGraphic> FGraphic;
};

// The private MIME type that stands for a clipboard format registered by name.
QString ClipboardFormat(const std::string& Name);
