#pragma once
// Animated cursor files (RIFF form "ACON"): the "anih" header, "rate" and
// "seq " chunks, a LIST "fram" of "icon" chunks and a LIST "INFO" with the
// title ("INAM") and the creator ("IART"). Read only.

#include "framework/base/Component.h"
#include "framework/base/Streams.h"
#include "framework/gui/Graphics.h"
#include "framework/gui/Icon.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TAniTag {
  std::array<char, 4> ckID{};
  std::uint32_t ckSize = 0;
};

struct TAniHeader {
  std::uint32_t cbSizeOf = 0;
  std::uint32_t cFrames = 0;
  std::uint32_t cSteps = 0;
  std::uint32_t cx = 0;
  std::uint32_t cy = 0;
  std::uint32_t cBitCount = 0;
  std::uint32_t cPlanes = 0;
  std::uint32_t jifRate = 0; // jiffies of 1/60 s
  std::uint32_t flags = 0;   // bit 0: the frames are icon resources
};

class TIconFrame : public TPersistent {
public:
  TIconFrame(std::int32_t Seq, std::int32_t JiffRate) : Seq(Seq), JiffRate(JiffRate) {}

  // A TIconFrame: its icon (shared) and every other field.
  void Assign(const TPersistent* Source) override;

  // Null until an icon chunk gives it one. Icons are never changed once read,
  // so the frames that show one icon chunk share it.
  std::shared_ptr<const TIcon> Icon;
  // The chunk held an icon rather than a cursor.
  bool IsIcon = false;
  TAniTag Tag;
  QPoint HotSpot;
  std::int32_t Seq = 0; // the icon chunk shown at this step; -1 for one no step names
  std::int32_t JiffRate = 0;
};

class TAnimatedCursorImage : public TPersistent {
public:
  TAnimatedCursorImage() = default;
  ~TAnimatedCursorImage() override;

  const TAniHeader& Header() const { return FHeader; }
  const std::string& Title() const { return FTitle; }
  const std::string& Creator() const { return FCreator; }
  // The most colours of any icon image: 2, 16 or 256; 0 for other depths.
  int MaxColors() const { return FMaxColors; }

  void Clear();
  int Count() const { return static_cast<int>(FFrames.size()); }
  const TIcon* FrameIcon(int Index) const { return Frames(Index)->Icon.get(); }
  TIconFrame* Frames(int Index) const;

  // From the stream's position to its end; nothing happens when there are no
  // bytes. Every read is bounded by the bytes present, and what is kept grows
  // with the file, never with its steps times its icons: EReadError "Stream
  // read error" for a file that is not an animated cursor, one with a second
  // "anih", a chunk cut short, or one that leaves no frame with an icon. A
  // failed load keeps the frames that got their icons before it failed.
  void LoadFromStream(TStream& Stream);
  // Not offered: NotImplemented.
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::string& FileName);

  // Another TAnimatedCursorImage, or nullptr to clear.
  void Assign(const TPersistent* Source) override;
  // To a TIcon (frame 0's icon), a TBitmap (the strip side by side on the
  // destination's brush colour, reduced in colours) or a TIconList (every
  // frame's icon). A list whose copies of the icons would take more than
  // MaxPixelBufferBytes is refused with EInvalidGraphicOperation, the list
  // left as it was.
  void AssignTo(TPersistent* Dest) const override;
  // The frames side by side (or one below the other) on the background
  // colour, optionally reduced to Max(MaxColors, 16) colours. A strip of more
  // than MaxPixelBufferBytes of pixels is refused with
  // EInvalidGraphicOperation, the bitmap left as it was.
  void AssignToBitmap(TBitmap& Bitmap, const QColor& BackColor, bool Vertical, bool DecreaseColors) const;

private:
  class TReader;
  void Read(const std::vector<std::uint8_t>& Bytes);
  void ReadChunks(TReader& Reader);
  std::unique_ptr<TIcon> ReadIcon(TReader& Reader, const TAniTag& Tag, bool& IsIcon, QPoint& HotSpot);
  // Frames without an icon go; the header's step count is what is left.
  void KeepFramesWithIcons();

  TAniHeader FHeader;
  std::string FTitle;
  std::string FCreator;
  std::vector<std::unique_ptr<TIconFrame>> FFrames;
  int FMaxColors = 0;
};
