#include "framework/gui/Graphics.h"

#include "framework/base/SysUtils.h"
#include "framework/gui/JpegImage.h"

#include <QBuffer>

#include <map>

namespace {

std::map<std::string, TPicture::TGraphicFactory>& FileFormats() {
  static std::map<std::string, TPicture::TGraphicFactory> formats = {
      {"bmp", [] { return std::make_unique<TBitmap>(); }},
      {"jpg", [] { return std::make_unique<TJPEGImage>(); }},
      {"jpeg", [] { return std::make_unique<TJPEGImage>(); }},
  };
  return formats;
}

std::string ExtensionOf(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t slash = fileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return AnsiLowerCase(fileName.substr(dot + 1));
}

} // namespace

// --- TCanvas ----------------------------------------------------------------------

QPainter& TCanvas::Painter() {
  if (!FPainter) FPainter = std::make_unique<QPainter>(&FDevice);
  return *FPainter;
}

void TCanvas::Release() {
  FPainter.reset();
}

void TCanvas::Draw(int X, int Y, const TGraphic& Graphic) {
  Graphic.Draw(Painter(), QRect(X, Y, Graphic.Width(), Graphic.Height()));
}

void TCanvas::StretchDraw(const QRect& Rect, const TGraphic& Graphic) {
  Graphic.Draw(Painter(), Rect);
}

// --- TGraphic ---------------------------------------------------------------------

void TGraphic::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& FileName) const {
  TMemoryStream stream;
  SaveToStream(stream);
  stream.SaveToFile(FileName);
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

std::vector<std::uint8_t> ReadToEnd(TStream& Stream) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(Stream.Size() - Stream.Position(), 0)));
  if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

QImage WithTransparentColor(const QImage& Image) {
  QImage image = Image.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return image;
  const QRgb key = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return image;
}

// --- TBitmap ----------------------------------------------------------------------

TBitmap::~TBitmap() {
  FCanvas.reset();
}

void TBitmap::SetSize(int Width, int Height) {
  FCanvas.reset();
  QImage resized(Width, Height, QImage::Format_RGB32);
  resized.fill(Qt::white);
  if (!FImage.isNull()) {
    QPainter painter(&resized);
    painter.drawImage(0, 0, FImage);
  }
  FImage = resized;
  Changed();
}

const QImage& TBitmap::Image() const {
  if (FCanvas) FCanvas->Release();
  return FImage;
}

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(FImage);
  return *FCanvas;
}

void TBitmap::Assign(const TPersistent* Source) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
    FCanvas.reset();
    FImage = bitmap->Image();
    SetTransparent(bitmap->Transparent());
    Changed();
    return;
  }
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(Source)) {
    FCanvas.reset();
    FImage = jpeg->Image();
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  const std::vector<std::uint8_t> bytes = ReadToEnd(Stream);
  QImage image;
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"))
    throw EInvalidGraphic("Bitmap image is not valid");
  FCanvas.reset();
  FImage = image;
  Changed();
}

void TBitmap::SaveToStream(TStream& Stream) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image().save(&buffer, "BMP");
  Stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBitmap::Draw(QPainter& Painter, const QRect& Rect) const {
  Painter.drawImage(Rect, Transparent() ? WithTransparentColor(Image()) : Image());
}

// --- TPicture ---------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) {
  FGraphic = std::move(Value);
  if (OnChange) OnChange(this);
}

void TPicture::LoadFromFile(const std::string& FileName) {
  const std::string extension = ExtensionOf(FileName);
  const auto format = FileFormats().find(extension);
  if (format == FileFormats().end())
    throw EInvalidGraphic("Unknown picture file extension (." + extension + "): '" + FileName + "'");
  std::unique_ptr<TGraphic> graphic = format->second();
  try {
    graphic->LoadFromFile(FileName);
  } catch (const Exception& e) {
    throw EInvalidGraphic("Cannot load the picture '" + FileName + "': " + e.Message());
  }
  SetGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& FileName) const {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::RegisterFileFormat(const std::string& Extension, TGraphicFactory Factory) {
  FileFormats()[AnsiLowerCase(Extension)] = std::move(Factory);
}
