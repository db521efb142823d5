#pragma once
// TIcon keeps the bytes of an icon file (a 6-byte directory header, 16-byte
// entries, the images) exactly as loaded and writes them back unchanged; its
// size is that of the first directory entry, and it is drawn through Qt's
// "ico" reader. An empty icon writes nothing.

#include "framework/gui/Graphics.h"

#include <cstdint>
#include <vector>

class TIcon : public TGraphic {
public:
  int Width() const override;
  int Height() const override;
  bool Empty() const override { return FData.empty(); }
  // An icon always leaves out what its mask leaves out.
  bool Transparent() const override { return true; }
  // The icon file's bytes.
  const std::vector<std::uint8_t>& Data() const { return FData; }
  // The first image of the file, decoded on first use.
  const QImage& Image() const;

  // Another icon, or nullptr for an empty one.
  void Assign(const TPersistent* Source) override;
  // EInvalidGraphic "Icon image is not valid" when the bytes do not start with
  // an icon directory whose entries are all present.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) const override;
  void Draw(QPainter& Painter, const QRect& Rect) const override;

private:
  void SetData(std::vector<std::uint8_t> Data);

  std::vector<std::uint8_t> FData;
  mutable QImage FImage;
  mutable bool FDecoded = false;
};
