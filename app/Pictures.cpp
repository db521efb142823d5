#include "app/Pictures.h"

#include "framework/base/Streams.h"
#include "framework/gui/Graphics.h"
#include "framework/gui/JpegImage.h"

#include <QFile>

#include <memory>

void LoadEmbeddedPicture(TPicture& Picture, const std::string& Name) {
  QFile file(QString::fromStdString(":/pictures/" + Name));
  if (!file.open(QIODevice::ReadOnly)) throw EInvalidGraphic("Picture " + Name + " is not in the program");
  const QByteArray bytes = file.readAll();
  TMemoryStream stream;
  stream.Write(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->LoadFromStream(stream);
  Picture.SetGraphic(std::move(jpeg));
}
