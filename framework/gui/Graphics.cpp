/*
 * Keeps the registries of picture classes by file extension and by clipboard format, and
 * implements the canvas, the base graphic's file, resource and clipboard transfers, bitmaps and
 * pictures. File, resource and clipboard loads go through a memory stream into the class's
 * LoadFromStream, and saves through SaveToStream, so a graphic class only has to read and write
 * streams. A bitmap's canvas paints straight onto the bitmap's QImage, and reading the pixels
 * through Image ends that canvas's painter first. A picture looks up a factory by extension or
 * clipboard format, fills a new graphic, and only then replaces its own.
 */
#include "framework/gui/Graphics.h"

#include "framework/base/SysUtils.h"
#include "framework/gui/DibFile.h"
#include "framework/gui/JpegImage.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <map>

namespace {

// A registered extension's graphic maker and its user-facing description; the built-in entries
// have empty descriptions.
struct TFileFormat {
  TPicture::TGraphicFactory Factory;
  std::string Description;
};

// A function-local static is built on its first call, so registrations made from other translation
// units' static initialisers find the map ready, whatever the initialisation order.
std::map<std::string, TFileFormat>& FileFormats() {
  static std::map<std::string, TFileFormat> formats = {
      {"bmp", {[] { return std::make_unique<TBitmap>(); }, ""}},
      {"jpg", {[] { return std::make_unique<TJPEGImage>(); }, ""}},
      {"jpeg", {[] { return std::make_unique<TJPEGImage>(); }, ""}},
  };
  return formats;
}

// One clipboard format with its graphic class; Class is compared with the graphic's dynamic type
// on copy, and Factory makes an empty graphic on paste.
struct TClipboardClass {
  QString Format;
  const std::type_info* Class;
  TPicture::TGraphicFactory Factory;
};

// Kept in registration order, which is the order PasteFromClipboard tries formats in; it starts
// empty, so no class goes through the clipboard until one is registered.
std::vector<TClipboardClass>& ClipboardClasses() {
  static std::vector<TClipboardClass> classes;
  return classes;
}

// The text after the last dot, lower-cased, or empty when there is no dot or that dot lies before
// the last slash: "/a.b/c" gives "" and "x/Photo.JPG" gives "jpg"; only '/' counts as a separator.
std::string ExtensionOf(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t slash = fileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return AnsiLowerCase(fileName.substr(dot + 1));
}

} // namespace

// --- TCanvas ----------------------------------------------------------------------

QPainter& TCanvas::Painter() {
  // The painter is made on first use and kept until Release, so consecutive drawing calls share
  // one painter.
  if (!FPainter) FPainter = std::make_unique<QPainter>(&FDevice);
  return *FPainter;
}

void TCanvas::Release() {
  // Destroying the QPainter ends painting; the next Painter call opens a new one, and releasing
  // with no painter open does nothing.
  FPainter.reset();
}

void TCanvas::Draw(int X, int Y, const TGraphic& Graphic) {
  // Drawn at the graphic's own size: Draw(10, 20, g) with a 32×16 graphic fills QRect(10, 20, 32,
  // 16).
  Graphic.Draw(Painter(), QRect(X, Y, Graphic.Width(), Graphic.Height()));
}

void TCanvas::StretchDraw(const QRect& Rect, const TGraphic& Graphic) {
  Graphic.Draw(Painter(), Rect);
}

// --- TGraphic ---------------------------------------------------------------------

void TGraphic::SetTransparent(bool Value) {
  // Setting the value it already has raises no OnChange.
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed();
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TMemoryStream stream;
  // The whole file is read into memory before the class parses it.
  stream.LoadFromFile(FileName);
  LoadFromStream(stream);
}

void TGraphic::LoadFromResource(const std::string& Path) {
  QFile file(QString::fromStdString(Path));
  // Qt resource paths open through QFile like ordinary files; one that fails to open is reported
  // by its path.
  if (!file.open(QIODevice::ReadOnly)) throw EInvalidGraphic("Resource " + Path + " is not in the program");
  const QByteArray bytes = file.readAll();
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  // Rewinds after writing, because LoadFromStream reads from the current position to the end.
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& FileName) const {
  TMemoryStream stream;
  // Serialised in memory first, so a SaveToStream that throws never opens or changes the file.
  SaveToStream(stream);
  stream.SaveToFile(FileName);
}

void TGraphic::SaveToClipboardFormat(QMimeData& Data, const QString& Format) const {
  TMemoryStream stream;
  SaveToStream(stream);
  Data.setData(Format, QByteArray(reinterpret_cast<const char*>(stream.Memory()), stream.Size()));
}

void TGraphic::LoadFromClipboardFormat(const QMimeData& Data, const QString& Format) {
  // A format the data lacks yields an empty array, which reaches LoadFromStream as an empty
  // stream.
  const QByteArray bytes = Data.data(Format);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TGraphic::Changed() {
  // OnChange receives the graphic as its sender; with no handler set nothing happens.
  if (OnChange) OnChange(this);
}

// Sizes the buffer from Size minus Position, clamped at zero for a position past the end; an empty
// remainder skips ReadBuffer altogether.
std::vector<std::uint8_t> ReadToEnd(TStream& Stream) {
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::max<std::int64_t>(Stream.Size() - Stream.Position(), 0)));
  if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

QImage WithTransparentColor(const QImage& Image, QRgb Key) {
  // Converted to ARGB32 so each pixel is one 32-bit QRgb that can be compared and cleared in
  // place.
  QImage image = Image.convertToFormat(QImage::Format_ARGB32);
  // The key is forced opaque to match ARGB32 pixels from an opaque source: key 0x00FF0000 matches
  // pixel 0xFFFF0000; only exact matches become fully transparent.
  const QRgb key = Key | 0xFF000000u;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return image;
}

QRgb BottomLeftColor(const QImage& Image) {
  // Pixel (0, height - 1) is the bottom-left one because QImage rows run from the top.
  return Image.isNull() ? qRgb(0, 0, 0) : Image.pixel(0, Image.height() - 1);
}

// --- TBitmap ----------------------------------------------------------------------

TBitmap::~TBitmap() {
  // Ends any painter the canvas still has open on FImage.
  FCanvas.reset();
}

void TBitmap::SetSize(int Width, int Height) {
  // A new RGB32 image filled white gets the old pixels drawn at its top-left: growing 10×10 to
  // 20×5 keeps the top-left 10×5 and pads the right half white. The result always reads back as
  // PixelFormat 6.
  QImage resized(Width, Height, QImage::Format_RGB32);
  resized.fill(Qt::white);
  if (!FImage.isNull()) {
    QPainter painter(&resized);
    // Image() rather than FImage, so a painter left open by the canvas is ended before its pixels
    // are copied.
    painter.drawImage(0, 0, Image());
  }
  SetImage(resized, false);
}

void TBitmap::SetImage(const QImage& Image, bool FourBit) {
  // The canvas (and its brush) stays; only its painter ends.
  if (FCanvas) FCanvas->Release();
  FImage = Image;
  // The 4-bit flag holds only for an 8-bit indexed image; any other format clears it.
  FFourBit = FourBit && Image.format() == QImage::Format_Indexed8;
  Changed();
}

int TBitmap::PixelFormat() const {
  switch (FImage.format()) {
  case QImage::Format_Mono:
  case QImage::Format_MonoLSB:
    return 1;
  case QImage::Format_Indexed8:
    return FFourBit ? 2 : 3;
  default:
    return 6;
  }
}

void TBitmap::SetPixelFormat(int Value) {
  // Asking for the current format converts nothing and raises no OnChange.
  if (Value == PixelFormat()) return;
  const QImage image = Image();
  switch (Value) {
  case 1:
    // ThresholdDither maps each pixel to a palette colour without dithering.
    SetImage(image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), false);
    break;
  case 2: {
    // Qt picks up to 256 colours; the 16 most used of them stand for the rest.
    const QImage eight = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    // How many pixels use each index of the 8-bit version.
    QVector<int> counts(eight.colorCount(), 0);
    for (int y = 0; y < eight.height(); ++y)
      for (int x = 0; x < eight.width(); ++x)
        ++counts[eight.constScanLine(y)[x]];
    QVector<QRgb> table;
    for (int i = 0; i < 16 && i < counts.size(); ++i) {
      // Repeatedly takes the largest count and zeroes it, collecting up to 16 colours in order of
      // use; on a tie max_element returns the lowest index.
      const int most = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
      // Stops once only unused entries remain, so an image of 3 colours gets a 3-entry table.
      if (counts[most] == 0) break;
      table.append(eight.color(most));
      counts[most] = 0;
    }
    // An image with no pixels still gets a one-colour table for the conversion.
    if (table.isEmpty()) table.append(qRgb(0, 0, 0));
    // Converts the original image, not the 8-bit copy, against the chosen table; true marks the
    // result as 4-bit for PixelFormat and saving.
    SetImage(image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither), true);
    break;
  }
  case 3:
    SetImage(image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither), false);
    break;
  case 6:
    // Format_BGR888 is neither Mono nor Indexed8, so it reads back as 6.
    SetImage(image.convertToFormat(QImage::Format_BGR888), false);
    break;
  default:
    // Only 1, 2, 3 and 6 are accepted; the bitmap is left unchanged.
    throw EInvalidGraphicOperation("Invalid pixel format");
  }
}

void TBitmap::SetMonochrome(bool Value) {
  // Switching off converts to 24 bits, not to whatever format the bitmap had before it became
  // monochrome.
  if (Value != Monochrome()) SetPixelFormat(Value ? 1 : 6);
}

void TBitmap::SetPalette(const QVector<QRgb>& Value) {
  // A 24-bit bitmap has no colour table, so a palette set on it is ignored.
  if (FImage.colorCount() == 0) return;
  QImage image = Image();
  QVector<QRgb> table = Value;
  // Every pixel keeps an entry to name.
  table.resize(std::max<qsizetype>(table.size(), image.colorCount()));
  image.setColorTable(table);
  // Keeps the 4-bit flag and raises OnChange through SetImage.
  SetImage(image, FFourBit);
}

QRgb TBitmap::TransparentColor() const {
  return FTransparentColor ? *FTransparentColor : BottomLeftColor(Image());
}

void TBitmap::SetTransparentColor(QRgb Value) {
  // Once set, the colour no longer follows the bottom-left pixel, even after the image changes.
  FTransparentColor = Value;
  Changed();
}

const QImage& TBitmap::Image() const {
  // Const, yet it ends the canvas's painter (FCanvas is mutable), so reading the pixels sees
  // finished painting; the canvas itself stays for later drawing.
  if (FCanvas) FCanvas->Release();
  return FImage;
}

TCanvas& TBitmap::Canvas() {
  // Made on first use around FImage itself, so drawing on it changes the bitmap's pixels directly,
  // without OnChange.
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(FImage);
  return *FCanvas;
}

void TBitmap::Assign(const TPersistent* Source) {
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(Source)) {
    // Assigning a bitmap to itself is skipped.
    if (bitmap == this) return;
    // The transparent colour is copied as set or unset, so an unset one goes on following the new
    // image's bottom-left pixel.
    FTransparentColor = bitmap->FTransparentColor;
    SetTransparent(bitmap->Transparent());
    SetImage(bitmap->Image(), bitmap->FFourBit);
    return;
  }
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(Source)) {
    // From a JPEG only the pixels come over; transparency and the transparent colour stay as they
    // were.
    SetImage(jpeg->Image(), false);
    return;
  }
  // Any other source goes to the base class's Assign.
  TGraphic::Assign(Source);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  // A memory stream's bytes are read where they are: a picture decoded into
  // one (a GIF frame, up to the pixel buffer limit) is not copied again.
  std::vector<std::uint8_t> copy;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  if (auto* memory = dynamic_cast<TMemoryStream*>(&Stream)) {
    // A position past the end is clamped, which gives zero bytes.
    const std::int64_t at = std::min(memory->Position(), memory->Size());
    bytes = memory->Memory() + at;
    size = static_cast<std::size_t>(memory->Size() - at);
    // Leaves the stream at its end, as if its bytes had been read.
    memory->Seek(0, soEnd);
  } else {
    // Other streams are copied from their position to the end.
    copy = ReadToEnd(Stream);
    bytes = copy.data();
    size = copy.size();
  }
  // Only a 4-bit file marks the result as a 4-bit bitmap.
  const TDibImage dib = ReadDib(bytes, size);
  SetImage(dib.Image, dib.Bits == 4);
}

void TBitmap::SaveToStream(TStream& Stream) const {
  // An empty bitmap writes no bytes at all.
  if (Empty()) return;
  // Indexed by PixelFormat: 1 gives 1 bit, 2 gives 4, 3 gives 8 and 6 gives 24; the zero slots are
  // never reached, since PixelFormat returns only those four.
  static const int bitsOf[] = {0, 1, 4, 8, 0, 0, 24};
  const std::vector<std::uint8_t> file = WriteDib(Image(), bitsOf[PixelFormat()]);
  Stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
}

void TBitmap::Draw(QPainter& Painter, const QRect& Rect) const {
  // With Transparent on, a copy with the transparent colour cleared is made on every draw; the
  // stored image is untouched.
  Painter.drawImage(Rect, Transparent() ? WithTransparentColor(Image(), TransparentColor()) : Image());
}

// --- TPicture ---------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) {
  // The old graphic is destroyed here; OnChange fires even when Value is null.
  FGraphic = std::move(Value);
  if (OnChange) OnChange(this);
}

void TPicture::LoadFromFile(const std::string& FileName) {
  const std::string extension = ExtensionOf(FileName);
  const auto format = FileFormats().find(extension);
  if (format == FileFormats().end())
    throw EInvalidGraphic("Unknown picture file extension (." + extension + "): '" + FileName + "'");
  std::unique_ptr<TGraphic> graphic = format->second.Factory();
  // Only Exception errors are rewrapped with the file name; others pass through unchanged, and
  // either way the picture keeps its old graphic.
  try {
    graphic->LoadFromFile(FileName);
  } catch (const Exception& e) {
    throw EInvalidGraphic("Cannot load the picture '" + FileName + "': " + e.Message());
  }
  SetGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& FileName) const {
  // An empty picture writes no file.
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::RegisterFileFormat(const std::string& Extension, TGraphicFactory Factory,
                                  const std::string& Description) {
  // Lower-cased so lookups ignore case; registering an extension again replaces its factory and
  // description.
  FileFormats()[AnsiLowerCase(Extension)] = {std::move(Factory), Description};
}

std::string TPicture::FileFormatDescription(const std::string& Extension) {
  const auto format = FileFormats().find(AnsiLowerCase(Extension));
  return format == FileFormats().end() ? "" : format->second.Description;
}

void TPicture::RegisterClipboardFormat(const QString& Format, const std::type_info& Class,
                                       TGraphicFactory Factory) {
  // A format already registered is rebound to the new class, so each format names one class; a
  // class with several formats copies under the first.
  for (TClipboardClass& known : ClipboardClasses())
    if (known.Format == Format) {
      known = {Format, &Class, std::move(Factory)};
      return;
    }
  ClipboardClasses().push_back({Format, &Class, std::move(Factory)});
}

bool TPicture::SupportsClipboardFormat(const QString& Format) {
  return std::any_of(ClipboardClasses().begin(), ClipboardClasses().end(),
                     [&](const TClipboardClass& known) { return known.Format == Format; });
}

void TPicture::CopyToClipboard() const {
  const auto known =
      std::find_if(ClipboardClasses().begin(), ClipboardClasses().end(),
                   [&](const TClipboardClass& c) { return FGraphic && *c.Class == typeid(*FGraphic); });
  if (known == ClipboardClasses().end()) throw EInvalidGraphicOperation("Unsupported clipboard format");
  auto data = std::make_unique<QMimeData>();
  FGraphic->SaveToClipboardFormat(*data, known->Format);
  // The clipboard takes ownership of the MIME data, hence release.
  QGuiApplication::clipboard()->setMimeData(data.release());
}

void TPicture::PasteFromClipboard() {
  // mimeData may be null, in which case no format matches.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Formats are tried in registration order and the first one present wins.
  for (const TClipboardClass& known : ClipboardClasses())
    if (data && data->hasFormat(known.Format)) {
      std::unique_ptr<TGraphic> graphic = known.Factory();
      // A graphic that fails to load throws before SetGraphic, so the picture keeps its old one.
      graphic->LoadFromClipboardFormat(*data, known.Format);
      SetGraphic(std::move(graphic));
      return;
    }
  throw EInvalidGraphic("Unsupported clipboard format");
}

QString ClipboardFormat(const std::string& Name) {
  // The name is appended unchanged to a fixed private MIME prefix.
  return "application/x-quadrivio-" + QString::fromStdString(Name);
}
