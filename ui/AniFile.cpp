/*
 * Reads animated cursors from a byte buffer. TReader walks the RIFF chunks with bounds checks.
 * ReadChunks makes one TIconFrame per header frame, applies the nth "rate" and "seq " chunk to
 * frame n, and hands each decoded "icon" chunk of a LIST "fram" to the frames whose step names it,
 * found through TFramesBySeq. After reading, KeepFramesWithIcons drops iconless frames, even when
 * the read threw. AssignTo turns the frames into an icon, a bitmap strip or an icon list, checking
 * strip and list sizes against MaxPixelBufferBytes before building them.
 */
#include "ui/AniFile.h"

#include "framework/base/Lists.h"
#include "ui/IcoList.h"
#include "ui/MvDrawUtils.h"
#include "ui/MvGraph.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// 36 bytes are the nine 32-bit fields of TAniHeader.
constexpr std::size_t HeaderSize = 36;
// An icon directory is a 6-byte head (type at offset 2, entry count at offset 4) followed by
// 16-byte entries.
constexpr std::size_t IconDirectorySize = 6;
constexpr std::size_t IconEntrySize = 16;
// The smallest chunk that can still give a frame its icon: a "seq " tag and
// its one value.
constexpr std::int64_t SmallestSeqChunk = 12;
// A strip is drawn at 32 bits per pixel.
constexpr std::int64_t StripPixelBytes = 4;

// Compares exactly four bytes; IDs carry no terminator.
bool Is(const TAniTag& tag, const char* id) {
  return std::memcmp(tag.ckID.data(), id, 4) == 0;
}

// RIFF chunks are padded to an even length: a size of 5 occupies 6 bytes.
std::int64_t Padded(std::uint32_t size) {
  return static_cast<std::int64_t>(size) + (size & 1);
}

// Only 1, 4 and 8 bits map to a palette size; any other depth gives 0 and so never raises
// FMaxColors.
int ColorsOfBits(int bits) {
  switch (bits) {
  case 1: return 2;
  case 4: return 16;
  case 8: return 256;
  default: return 0;
  }
}

// The frames by the icon chunk they show, so that each icon chunk finds its
// frames without a look at the others: icon chunks are numbered in file order
// and each number is asked for once. A frame whose step changes is filed
// again under its new number; where it was filed before, it no longer
// matches.
class TFramesBySeq {
public:
  void Add(std::int32_t Seq, std::size_t Frame) {
    // Negative steps are not filed, since icon chunk numbers start at 0 and could never ask for
    // them.
    if (Seq >= 0) FFrames[Seq].push_back(Frame);
  }
  // The frames filed under Seq, which is not asked for again.
  std::vector<std::size_t> Take(std::int32_t Seq) {
    // extract removes the entry, so each number's list is handed out once and freed; callers must
    // recheck Seq: frame 2 filed under 2, then moved to 5 by a "seq " chunk, is returned for chunk
    // 2 but no longer matches.
    auto node = FFrames.extract(Seq);
    return node.empty() ? std::vector<std::size_t>() : std::move(node.mapped());
  }

private:
  std::unordered_map<std::int32_t, std::vector<std::size_t>> FFrames;
};

} // namespace

// Reads chunks from the file's bytes. A read past the end raises EReadError;
// a tag or a skip that does not fit tells the caller to stop.
class TAnimatedCursorImage::TReader {
public:
  explicit TReader(const std::vector<std::uint8_t>& Bytes) : FBytes(Bytes) {}

  std::int64_t Remaining() const { return static_cast<std::int64_t>(FBytes.size()) - FPosition; }

  // Fewer than 8 bytes left returns false rather than throwing, so a trailing fragment ends the
  // chunk loop quietly.
  bool ReadTag(TAniTag& Tag) {
    if (Remaining() < 8) return false;
    std::memcpy(Tag.ckID.data(), At(), 4);
    Tag.ckSize = qFromLittleEndian<std::uint32_t>(At() + 4);
    FPosition += 8;
    return true;
  }
  bool ReadFourCC(std::array<char, 4>& Id) {
    if (Remaining() < 4) return false;
    std::memcpy(Id.data(), At(), 4);
    FPosition += 4;
    return true;
  }
  // Exactly Count bytes.
  void Read(void* Buffer, std::int64_t Count) {
    // Throws before copying anything.
    if (Count > Remaining()) throw EReadError();
    if (Count > 0) std::memcpy(Buffer, At(), static_cast<std::size_t>(Count));
    FPosition += Count;
  }
  // Min(Size, chunk size) bytes, then on to the chunk's padded end.
  void ReadChunkInto(const TAniTag& Tag, void* Buffer, std::int64_t Size) {
    // A 40-byte "anih" read into 36 bytes copies 36 and skips 4; a 3-byte "rate" copies 3 into its
    // zeroed buffer and skips the 1 pad byte.
    const std::int64_t count = std::min<std::int64_t>(Size, Tag.ckSize);
    Read(Buffer, count);
    MoveOn(Padded(Tag.ckSize) - count);
  }
  // The whole chunk, then past its pad byte.
  std::vector<std::uint8_t> ReadChunk(const TAniTag& Tag) {
    // Checked before the vector is allocated, so a declared size larger than the file allocates
    // nothing.
    if (Tag.ckSize > Remaining()) throw EReadError();
    std::vector<std::uint8_t> data(Tag.ckSize);
    Read(data.data(), Tag.ckSize);
    MoveOn(Tag.ckSize & 1);
    return data;
  }
  bool Skip(std::int64_t Count) {
    if (Count > Remaining()) return false;
    FPosition += Count;
    return true;
  }

private:
  const std::uint8_t* At() const { return FBytes.data() + FPosition; }
  // A pad byte missing at the very end is no fault.
  void MoveOn(std::int64_t Count) { FPosition += std::min(Count, Remaining()); }

  const std::vector<std::uint8_t>& FBytes;
  std::int64_t FPosition = 0;
};

// --- TIconFrame ---------------------------------------------------------------------

void TIconFrame::Assign(const TPersistent* Source) {
  // Copies the shared_ptr, so both frames show the same icon object.
  if (const auto* frame = dynamic_cast<const TIconFrame*>(Source)) {
    if (frame == this) return;
    Icon = frame->Icon;
    IsIcon = frame->IsIcon;
    Tag = frame->Tag;
    HotSpot = frame->HotSpot;
    Seq = frame->Seq;
    JiffRate = frame->JiffRate;
    return;
  }
  TPersistent::Assign(Source);
}

// --- TAnimatedCursorImage -----------------------------------------------------------

TAnimatedCursorImage::~TAnimatedCursorImage() = default;

void TAnimatedCursorImage::Clear() {
  FFrames.clear();
  FTitle.clear();
  FCreator.clear();
  FHeader = TAniHeader();
  FMaxColors = 0;
}

TIconFrame* TAnimatedCursorImage::Frames(int Index) const {
  // An index outside 0..Count()-1 goes to ListIndexError.
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FFrames[Index].get();
}

void TAnimatedCursorImage::LoadFromStream(TStream& Stream) {
  const std::vector<std::uint8_t> bytes = ReadToEnd(Stream);
  // An empty stream leaves the current image as it was; nothing is cleared.
  if (!bytes.empty()) Read(bytes);
}

void TAnimatedCursorImage::SaveToStream(TStream&) const {
  NotImplemented();
}

void TAnimatedCursorImage::LoadFromFile(const std::string& FileName) {
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  LoadFromStream(stream);
}

std::unique_ptr<TIcon> TAnimatedCursorImage::ReadIcon(TReader& Reader, const TAniTag& Tag, bool& IsIcon,
                                                      QPoint& HotSpot) {
  // A private copy, because the directory type may be rewritten before loading.
  std::vector<std::uint8_t> copy = Reader.ReadChunk(Tag);
  HotSpot = QPoint(0, 0);
  if (copy.size() < IconDirectorySize) throw EReadError();
  const int type = qFromLittleEndian<std::uint16_t>(copy.data() + 2);
  IsIcon = type == 1;
  // IsIcon is taken from the original type; a cursor's type 2 is written as 1 in the copy only.
  if (type == 2) qToLittleEndian<std::uint16_t>(1, copy.data() + 2);
  // Any other type yields null, which stops ReadChunks.
  if (type != 1 && type != 2) return nullptr;
  const std::size_t count = qFromLittleEndian<std::uint16_t>(copy.data() + 4);
  // With count 2 the chunk needs at least 6 + 2 * 16 = 38 bytes.
  if (copy.size() < IconDirectorySize + count * IconEntrySize) throw EReadError();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = copy.data() + IconDirectorySize + i * IconEntrySize;
    // 64-bit values, so offset + size cannot wrap around the bounds check.
    const std::uint64_t size = qFromLittleEndian<std::uint32_t>(entry + 8);
    const std::uint64_t offset = qFromLittleEndian<std::uint32_t>(entry + 12);
    if (offset + size > copy.size()) return nullptr;
    // The two bytes at offset + 14 are the image header's bit count; a size of at least 16 keeps
    // that read inside the entry's data.
    if (size >= 16) FMaxColors = std::max(FMaxColors, ColorsOfBits(qFromLittleEndian<std::uint16_t>(copy.data() + offset + 14)));
    // The hot spot comes from bytes 4 and 6 of each entry; the last entry's value is the one kept.
    HotSpot = QPoint(qFromLittleEndian<std::uint16_t>(entry + 4), qFromLittleEndian<std::uint16_t>(entry + 6));
  }
  auto icon = std::make_unique<TIcon>();
  TMemoryStream stream;
  stream.WriteBuffer(copy.data(), static_cast<std::int64_t>(copy.size()));
  stream.SetPosition(0);
  try {
    icon->LoadFromStream(stream);
  } catch (const EInvalidGraphic&) {
    return nullptr; // a directory of no images
  }
  // Icons use their centre as the hot spot, replacing the directory values.
  if (IsIcon) HotSpot = QPoint(icon->Width() / 2, icon->Height() / 2);
  return icon;
}

void TAnimatedCursorImage::Read(const std::vector<std::uint8_t>& Bytes) {
  TReader reader(Bytes);
  TAniTag tag;
  std::array<char, 4> form{};
  // The "RIFF" tag and "ACON" form are checked before Clear, so a file that is not an animated
  // cursor leaves the current image untouched.
  if (!reader.ReadTag(tag) || !Is(tag, "RIFF") || !reader.ReadFourCC(form) || std::memcmp(form.data(), "ACON", 4) != 0)
    throw EReadError();
  Clear();
  try {
    ReadChunks(reader);
  } catch (...) {
    // On failure, frames that already have icons are kept before the exception goes on.
    KeepFramesWithIcons();
    throw;
  }
  KeepFramesWithIcons();
  if (FFrames.empty()) throw EReadError();
}

void TAnimatedCursorImage::ReadChunks(TReader& Reader) {
  TFramesBySeq framesBySeq;
  bool headerRead = false;
  // rates and seqs count the chunks seen, each the index of the frame its next chunk applies to;
  // iconChunks is the number of the next icon chunk.
  std::size_t rates = 0, seqs = 0;
  std::int32_t iconChunks = 0;
  TAniTag tag;
  bool reading = true;
  while (reading && Reader.ReadTag(tag)) {
    if (Is(tag, "anih")) {
      // Each further header would add its frames again, for the same icons.
      if (headerRead) throw EReadError();
      headerRead = true;
      std::uint8_t raw[HeaderSize] = {};
      Reader.ReadChunkInto(tag, raw, HeaderSize);
      std::uint32_t* fields = &FHeader.cbSizeOf;
      // The fields are filled in declaration order from little-endian words: cbSizeOf from bytes
      // 0-3, up to flags from bytes 32-35.
      for (std::size_t i = 0; i < HeaderSize / 4; ++i) fields[i] = qFromLittleEndian<std::uint32_t>(raw + 4 * i);
      // Flag bit 0 must be set and there must be at least one step.
      if (!(FHeader.flags & 1) || FHeader.cSteps == 0) throw EReadError();
      // A frame past this could never get an icon, and would be removed.
      const std::int64_t reachable = std::max<std::int64_t>(iconChunks, static_cast<std::int64_t>(seqs)) +
                                     Reader.Remaining() / SmallestSeqChunk;
      // Example: cFrames of 1,000,000 with 120 bytes left and nothing read yet gives reachable = 0
      // + 120 / 12 = 10, so only 10 frames are made.
      const std::int64_t frames = std::min<std::int64_t>(FHeader.cFrames, reachable);
      for (std::int64_t i = 0; i < frames; ++i) {
        // Frame i starts by showing icon chunk i at the header's rate.
        FFrames.push_back(std::make_unique<TIconFrame>(static_cast<std::int32_t>(i), FHeader.jifRate));
        framesBySeq.Add(FFrames.back()->Seq, FFrames.size() - 1);
      }
    } else if (Is(tag, "rate") || Is(tag, "seq ")) {
      std::uint8_t raw[4] = {};
      Reader.ReadChunkInto(tag, raw, 4);
      const auto value = qFromLittleEndian<std::int32_t>(raw);
      if (Is(tag, "rate")) {
        // Rate chunks beyond the frame count are counted but change nothing.
        if (rates < FFrames.size()) FFrames[rates]->JiffRate = value;
        ++rates;
      } else {
        // A frame is filed again only when its step changes, so repeated values add no duplicates.
        if (seqs < FFrames.size() && FFrames[seqs]->Seq != value) {
          FFrames[seqs]->Seq = value;
          framesBySeq.Add(value, seqs);
        }
        ++seqs;
      }
    } else if (Is(tag, "LIST")) {
      std::array<char, 4> type{};
      if (!Reader.ReadFourCC(type)) break;
      // What is left of the LIST after its 4-byte type, pad included.
      std::int64_t remaining = Padded(tag.ckSize) - 4;
      if (std::memcmp(type.data(), "fram", 4) == 0) {
        while (remaining >= 8) {
          TAniTag sub;
          if (!Reader.ReadTag(sub)) break;
          if (Is(sub, "icon")) {
            bool isIcon = false;
            QPoint hotSpot;
            std::shared_ptr<const TIcon> icon = ReadIcon(Reader, sub, isIcon, hotSpot);
            // A chunk that is not an icon or cursor, or holds no image, ends the whole read.
            if (!icon) {
              reading = false;
              break;
            }
            auto show = [&](TIconFrame& frame) {
              frame.Icon = icon;
              frame.IsIcon = isIcon;
              frame.Tag = sub;
              frame.HotSpot = hotSpot;
            };
            bool matched = false;
            // Only frames whose Seq still equals this chunk's number take the icon; stale filings
            // are skipped.
            for (std::size_t index : framesBySeq.Take(iconChunks))
              if (FFrames[index]->Seq == iconChunks) {
                show(*FFrames[index]);
                matched = true;
              }
            if (!matched) {
              // An icon no step names gets a frame of its own with Seq -1, which no later chunk
              // can match.
              FFrames.push_back(std::make_unique<TIconFrame>(-1, FHeader.jifRate));
              show(*FFrames.back());
            }
            // Every icon chunk advances the number, even one no frame shows.
            ++iconChunks;
          } else if (!Reader.Skip(Padded(sub.ckSize))) {
            reading = false;
            break;
          }
          remaining -= 8 + Padded(sub.ckSize);
        }
      } else if (std::memcmp(type.data(), "INFO", 4) == 0) {
        while (remaining >= 8) {
          TAniTag sub;
          if (!Reader.ReadTag(sub)) break;
          if (Is(sub, "INAM") || Is(sub, "IART")) {
            // The text must fit in what is left of the LIST.
            if (remaining < sub.ckSize) break;
            char text[256] = {};
            // At most 255 bytes go into the zeroed 256-byte buffer, so a terminator always
            // remains; the text also ends at its first zero byte.
            Reader.ReadChunkInto(sub, text, 255);
            (Is(sub, "INAM") ? FTitle : FCreator) = std::string(text);
          } else if (!Reader.Skip(Padded(sub.ckSize))) {
            reading = false;
            break;
          }
          remaining -= 8 + Padded(sub.ckSize);
        }
      } else if (remaining > 0 && !Reader.Skip(remaining)) {
        break;
      }
    } else if (!Reader.Skip(Padded(tag.ckSize))) {
      break;
    }
  }
}

void TAnimatedCursorImage::KeepFramesWithIcons() {
  std::erase_if(FFrames, [](const auto& frame) { return !frame->Icon; });
  // cSteps then equals the number of frames that survived.
  FHeader.cSteps = static_cast<std::uint32_t>(Count());
}

void TAnimatedCursorImage::Assign(const TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (const auto* image = dynamic_cast<const TAnimatedCursorImage*>(Source)) {
    if (image == this) return;
    Clear();
    FHeader = image->FHeader;
    FTitle = image->FTitle;
    FCreator = image->FCreator;
    FMaxColors = image->FMaxColors;
    for (const auto& source : image->FFrames) {
      // The -1 step is overwritten by Assign with the source frame's fields, icon shared.
      auto frame = std::make_unique<TIconFrame>(-1, image->FHeader.jifRate);
      frame->Assign(source.get());
      FFrames.push_back(std::move(frame));
    }
    return;
  }
  TPersistent::Assign(Source);
}

void TAnimatedCursorImage::AssignTo(TPersistent* Dest) const {
  if (auto* icon = dynamic_cast<TIcon*>(Dest)) {
    // Frame 0's icon, or nullptr when there are no frames.
    icon->Assign(FFrames.empty() ? nullptr : FFrames[0]->Icon.get());
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
    if (FFrames.empty()) {
      const TBitmap empty;
      bitmap->Assign(&empty);
    } else {
      // Drawn horizontally on the destination's own brush colour, with colours reduced.
      AssignToBitmap(*bitmap, bitmap->Canvas().BrushColor(), false, true);
    }
    return;
  }
  if (auto* list = dynamic_cast<TIconList*>(Dest)) {
    // The list holds a copy of the icon of every frame, however many frames
    // share it here.
    std::int64_t bytes = 0;
    // Summed per frame, so an icon shown by 10 frames counts 10 times, as the list gets 10 copies.
    for (const auto& frame : FFrames)
      bytes += static_cast<std::int64_t>(frame->Icon->Data().size());
    // Checked before Clear, so a refused list keeps its contents.
    if (bytes > MaxPixelBufferBytes)
      throw EInvalidGraphicOperation("Animated cursor of " + std::to_string(Count()) +
                                     " frames is too large for an icon list");
    // The TIconListUpdate guard is held across the Clear and every Add.
    TIconListUpdate batch(*list);
    list->Clear();
    for (const auto& frame : FFrames) list->Add(frame->Icon.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TAnimatedCursorImage::AssignToBitmap(TBitmap& Bitmap, const QColor& BackColor, bool Vertical,
                                          bool DecreaseColors) const {
  TBitmap strip;
  if (!FFrames.empty()) {
    // Every cell takes frame 0's size.
    const int width = FFrames[0]->Icon->Width(), height = FFrames[0]->Icon->Height();
    const std::int64_t stripWidth = Vertical ? width : std::int64_t{width} * Count();
    const std::int64_t stripHeight = Vertical ? std::int64_t{height} * Count() : height;
    // Example: 100 frames of 32 x 32 side by side give 3200 x 32 x 4 = 409,600 bytes.
    if (stripWidth * stripHeight * StripPixelBytes > MaxPixelBufferBytes)
      throw EInvalidGraphicOperation("Animated cursor strip of " + std::to_string(stripWidth) + " x " +
                                     std::to_string(stripHeight) + " pixels is too large");
    strip.SetSize(static_cast<int>(stripWidth), static_cast<int>(stripHeight));
    strip.Canvas().SetBrushColor(BackColor);
    strip.Canvas().FillRect(QRect(0, 0, strip.Width(), strip.Height()));
    for (int i = 0; i < Count(); ++i)
      if (FFrames[i]->Icon) strip.Canvas().Draw(Vertical ? 0 : width * i, Vertical ? height * i : 0, *FFrames[i]->Icon);
    if (DecreaseColors) {
      // At least 16 colours: a MaxColors of 2 reduces to 16, one of 256 to 256.
      std::unique_ptr<TMemoryStream> reduced = ReduceColorsStream(strip, std::max(FMaxColors, 16));
      strip.LoadFromStream(*reduced);
    }
  }
  // Assigned only at the end, so a throw leaves Bitmap as it was; no frames give an empty bitmap.
  Bitmap.Assign(&strip);
}
