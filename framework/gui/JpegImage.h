#pragma once
// JPEG pictures, read and written by libjpeg (JpegCodec.h). The picture is
// kept decoded; saving compresses it anew at CompressionQuality.

#include "framework/gui/Graphics.h"

class TJPEGImage : public TGraphic {
public:
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  bool Empty() const override { return FImage.isNull(); }
  const QImage& Image() const { return FImage; }
  // 1 to 100.
  int CompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int Value) { FQuality = Value; }

  // Takes the pixels of a bitmap or of another JPEG picture.
  void Assign(const TPersistent* Source) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  void Draw(QPainter& Painter, const QRect& Rect) const override;

private:
  QImage FImage;
  int FQuality = 90;
};
