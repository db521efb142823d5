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
#include <string>
#include <vector>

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
  void Draw(int X, int Y, const TGraphic& Graphic);
  void StretchDraw(const QRect& Rect, const TGraphic& Graphic);

private:
  QPaintDevice& FDevice;
  std::unique_ptr<QPainter> FPainter;
};

class TGraphic : public TPersistent {
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  // Drawn see-through where the picture's transparent colour is (for a
  // bitmap, the colour of its bottom-left pixel).
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);

  // From the stream's position to its end; EInvalidGraphic when the bytes are
  // not a picture of this class.
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) const = 0;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  // Stretched into Rect.
  virtual void Draw(QPainter& Painter, const QRect& Rect) const = 0;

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

  void Assign(const TPersistent* Source) override;
  // BMP files.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  void Draw(QPainter& Painter, const QRect& Rect) const override;

private:
  QImage FImage;
  mutable std::unique_ptr<TCanvas> FCanvas;
};

// Reads the bytes of a stream from its position to its end.
std::vector<std::uint8_t> ReadToEnd(TStream& Stream);
// The image drawn with the pixels of its bottom-left colour see-through.
QImage WithTransparentColor(const QImage& Image);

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
  // Extension without the dot, any case.
  static void RegisterFileFormat(const std::string& Extension, TGraphicFactory Factory);

  TNotifyEvent OnChange;

private:
  std::unique_ptr<TGraphic> FGraphic;
};
