/*
 * Tests TBlob, which keeps its value as a doubly linked list of pieces, each with a capacity
 * (Size) and a count of bytes in use (Used). NewBlob builds a blob with a chosen PieceSize and
 * starting text, and BlobRef ends it through Release. AddPiece builds lists by hand, including
 * pieces with spare room or none in use. Shape walks the list, checks the back links and owner
 * pointers, and reports each piece's capacity and use. Most tests compare both the content and
 * that shape after Write, Read, Truncate, Compress, piece reallocation and rollback. Other tests
 * cover the validity flag, a value loaded on first read, and TSharedObject reference counting.
 */
#include "dataaccess/core/MemData.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Releaser {
  // Ends the object through its reference count instead of deleting it.
  void operator()(TSharedObject* Object) const { Object->Release(); }
};
using BlobRef = std::unique_ptr<TBlob, Releaser>;

BlobRef NewBlob(const std::string& Text = "", std::uint32_t PieceSize = DefaultPieceSize) {
  BlobRef Blob(new TBlob);
  // Set before the first write, because every piece the write adds is sized up to PieceSize.
  Blob->PieceSize = PieceSize;
  Blob->Write(0, static_cast<std::uint32_t>(Text.size()), Text.data());
  return Blob;
}

// Links a piece filled the way the Oracle layer fills them: through the data
// and Used addresses, with the rest of its capacity left spare.
void AddPiece(TBlob& Blob, std::uint32_t Size, const std::string& Data) {
  TPieceHeader* Piece;
  // The piece gets exactly Size bytes of capacity, and Data is expected to fit within them.
  Blob.AllocPiece(Piece, Size);
  std::memcpy(PieceData(Piece), Data.data(), Data.size());
  *PieceUsedPtr(Piece) = static_cast<std::uint32_t>(Data.size());
  Blob.AppendPiece(Piece);
}

struct PieceShape {
  std::uint32_t Size;
  std::uint32_t Used;
  bool operator==(const PieceShape& Other) const { return Size == Other.Size && Used == Other.Used; }
};

std::ostream& operator<<(std::ostream& Out, const PieceShape& P) {
  return Out << "{" << P.Size << ", " << P.Used << "}";
}

// Capacity and use of every piece, checking on the way that the list is linked
// both ways and that every piece names its blob.
std::vector<PieceShape> Shape(const TBlob& Blob) {
  std::vector<PieceShape> Result;
  const TPieceHeader* Prev = nullptr;
  for (const TPieceHeader* Piece = Blob.GetFirstPiece(); Piece; Piece = Piece->Next) {
    // Every piece must point back to the blob that holds it and to the piece before it.
    EXPECT_EQ(Piece->Blob, &Blob);
    EXPECT_EQ(Piece->Prev, Prev);
    Result.push_back({Piece->Size, Piece->Used});
    Prev = Piece;
  }
  return Result;
}

using Shapes = std::vector<PieceShape>;

TEST(Blob, LargeWriteFillsPiecesOfPieceSize) {
  std::string Data(100000, '\0');
  // Bytes repeat every 251, so a byte read from the wrong piece or offset shows.
  for (std::size_t i = 0; i < Data.size(); ++i)
    Data[i] = static_cast<char>(i % 251);
  BlobRef Blob = NewBlob(Data);
  // The whole write asks for 100000 bytes, capped at the default piece size of 65514, so both
  // pieces get 65514 of capacity and the second uses the remaining 34486.
  EXPECT_EQ(Shape(*Blob), (Shapes{{65514, 65514}, {65514, 34486}}));
  EXPECT_EQ(Blob->GetSize(), 100000u);
  EXPECT_EQ(Blob->AsString(), Data);

  Blob->Compress();
  // Compress shrinks the partly used last piece to exactly its used bytes.
  EXPECT_EQ(Shape(*Blob), (Shapes{{65514, 65514}, {34486, 34486}}));
  EXPECT_EQ(Blob->AsString(), Data);
}

TEST(Blob, WriteOverwritesThenAppends) {
  const struct {
    const char* Initial;
    std::uint32_t PieceSize;
    std::uint32_t Position;
    std::string Data;
    std::string Expected;
    Shapes Pieces;
  } Cases[] = {
      {"abcdef", DefaultPieceSize, 2, "XY", "abXYef", {{6, 6}}},
      // A position beyond the end appends: a blob has no gaps.
      {"abcdef", DefaultPieceSize, 500, "XY", "abcdefXY", {{6, 6}, {2, 2}}},
      {"abcdefghij", 4, 2, "123456", "ab123456ij", {{4, 4}, {4, 4}, {4, 2}}},
      {"abcdefghij", 4, 9, "XYZ", "abcdefghiXYZ", {{4, 4}, {4, 4}, {4, 4}}},
      // New pieces are sized by the whole write, up to PieceSize.
      {"abcdefghij", 4, 10, "KLMNO", "abcdefghijKLMNO", {{4, 4}, {4, 4}, {4, 4}, {4, 3}}},
      {"", 4, 0, "", "", {}},
  };
  for (const auto& Case : Cases) {
    BlobRef Blob = NewBlob(Case.Initial, Case.PieceSize);
    // In the last non-empty case, the 10 bytes fill pieces of 4, 4 and 2. Writing 5 bytes at 10
    // fills the third piece's 2 spare bytes with "KL", then adds a piece capped at 4 holding
    // "MNO".
    Blob->Write(Case.Position, static_cast<std::uint32_t>(Case.Data.size()), Case.Data.data());
    EXPECT_EQ(Blob->AsString(), Case.Expected) << Case.Initial << " at " << Case.Position;
    EXPECT_EQ(Shape(*Blob), Case.Pieces) << Case.Initial << " at " << Case.Position;
  }
}

TEST(Blob, WriteDoesNotFillSpareRoomBeforeLaterData) {
  BlobRef Blob(new TBlob);
  AddPiece(*Blob, 8, "abc");
  AddPiece(*Blob, 8, "def");
  AddPiece(*Blob, 8, "");

  // Position 3 is the end of the first piece, yet "XY" overwrites "de" at the start of the second
  // piece instead of filling the first piece's spare room.
  Blob->Write(3, 2, "XY");
  EXPECT_EQ(Blob->AsString(), "abcXYf");
  EXPECT_EQ(Shape(*Blob), (Shapes{{8, 3}, {8, 3}, {8, 0}}));

  // The last piece holding data grows into its spare room, then into the
  // empty piece after it.
  Blob->Write(5, 5, "12345");
  EXPECT_EQ(Blob->AsString(), "abcXY12345");
  Blob->Write(10, 4, "zzzz");
  EXPECT_EQ(Blob->AsString(), "abcXY12345zzzz");
  // "12345" overwrites 'f' and grows the second piece to 7 bytes used. "zzzz" then takes its last
  // spare byte, and the 3 remaining bytes go into the empty third piece.
  EXPECT_EQ(Shape(*Blob), (Shapes{{8, 3}, {8, 8}, {8, 3}}));

  BlobRef Gapped(new TBlob);
  AddPiece(*Gapped, 8, "abc");
  AddPiece(*Gapped, 8, "");
  AddPiece(*Gapped, 8, "def");
  // An empty piece between data is skipped, and the write overwrites the third piece.
  Gapped->Write(3, 2, "XY");
  EXPECT_EQ(Gapped->AsString(), "abcXYf");
}

TEST(Blob, ReadCopiesTheRequestedRange) {
  BlobRef Blob = NewBlob("abcdefghij", 4);
  const struct {
    std::uint32_t Position, Count;
    std::string Expected;
  } Cases[] = {
      {0, 0, "abcdefghij"}, // Count 0 reads to the end
      {3, 0, "defghij"},    {3, 4, "defg"}, {8, 10, "ij"}, {10, 5, ""}, {11, 1, ""},
  };
  for (const auto& Case : Cases) {
    std::string Buffer(32, '\0');
    // Read returns the number of bytes copied, which trims the buffer to what was read.
    Buffer.resize(Blob->Read(Case.Position, Case.Count, Buffer.data()));
    EXPECT_EQ(Buffer, Case.Expected) << Case.Position << ", " << Case.Count;
  }

  BlobRef Empty(new TBlob);
  char Byte;
  EXPECT_EQ(Empty->Read(0, 0, &Byte), 0u);
}

TEST(Blob, TruncateCutsUsedBytesAndKeepsPieceMemory) {
  const struct {
    const char* Initial;
    std::uint32_t PieceSize, NewSize;
    std::string Expected;
    Shapes Pieces;
  } Cases[] = {
      {"abcdef", DefaultPieceSize, 3, "abc", {{6, 3}}},
      {"abcdef", DefaultPieceSize, 0, "", {}},
      {"abcdef", DefaultPieceSize, 10, "abcdef", {{6, 6}}},
      {"abcdefghij", 4, 5, "abcde", {{4, 4}, {4, 1}, {4, 0}}},
  };
  for (const auto& Case : Cases) {
    BlobRef Blob = NewBlob(Case.Initial, Case.PieceSize);
    // Truncating to 0 frees every piece, while a cut inside the data keeps later pieces linked
    // with Used 0, and a size beyond the end changes nothing.
    Blob->Truncate(Case.NewSize);
    EXPECT_EQ(Blob->AsString(), Case.Expected) << Case.Initial << " to " << Case.NewSize;
    EXPECT_EQ(Shape(*Blob), Case.Pieces) << Case.Initial << " to " << Case.NewSize;
  }

  // Writing the value again reuses the kept memory before allocating.
  BlobRef Blob = NewBlob("abcdefghij", 4);
  Blob->Truncate(5);
  // The 8 bytes fill the kept room first: 3 in the second piece and 4 in the empty third, leaving
  // a new piece holding only the last byte.
  Blob->Write(5, 8, "XYZ12345");
  EXPECT_EQ(Blob->AsString(), "abcdeXYZ12345");
  EXPECT_EQ(Shape(*Blob), (Shapes{{4, 4}, {4, 4}, {4, 4}, {4, 1}}));

  Blob->Truncate(5);
  // Compress drops pieces with nothing used and shrinks the partly used one, giving {4,4} and
  // {1,1}.
  Blob->Compress();
  EXPECT_EQ(Shape(*Blob), (Shapes{{4, 4}, {1, 1}}));
  EXPECT_EQ(Blob->AsString(), "abcde");
}

TEST(Blob, ReallocPieceKeepsTheListLinked) {
  BlobRef Blob(new TBlob);
  AddPiece(*Blob, 4, "ab");
  AddPiece(*Blob, 4, "cd");
  AddPiece(*Blob, 4, "ef");

  TPieceHeader* Middle = Blob->GetFirstPiece()->Next;
  // The piece is passed by reference and updated to its new address, which stays linked after the
  // first piece, with its 2 used bytes kept.
  Blob->ReallocPiece(Middle, 100000);
  EXPECT_EQ(Blob->GetFirstPiece()->Next, Middle);
  EXPECT_EQ(Shape(*Blob), (Shapes{{4, 2}, {100000, 2}, {4, 2}}));

  // Shrinking below Used cuts the bytes; the first piece's new address becomes the head.
  TPieceHeader* First = Blob->GetFirstPiece();
  // Shrinking to 1 cuts "ab" to "a", and the blob's head follows the piece to its new address.
  Blob->ReallocPiece(First, 1);
  EXPECT_EQ(Blob->GetFirstPiece(), First);
  EXPECT_EQ(Blob->AsString(), "acdef");

  TPieceHeader* Last = Middle->Next;
  // A new size of 0 frees the piece, nulls the caller's pointer and unlinks it.
  Blob->ReallocPiece(Last, 0);
  EXPECT_EQ(Last, nullptr);
  EXPECT_EQ(Shape(*Blob), (Shapes{{1, 1}, {100000, 2}}));
}

TEST(Blob, PieceOperationsCheckTheirArguments) {
  BlobRef Blob(new TBlob);
  BlobRef Other(new TBlob);
  TPieceHeader* Piece;
  // A zero-size piece is refused by an assertion.
  EXPECT_THROW(Blob->AllocPiece(Piece, 0), EAssertionFailed);

  AddPiece(*Other, 4, "ab");
  // DeletePiece refuses a piece that another blob holds.
  EXPECT_THROW(Blob->DeletePiece(Other->GetFirstPiece()), EAssertionFailed);

  // Freeing a linked piece takes it out of the blob that holds it.
  Blob->FreePiece(Other->GetFirstPiece());
  EXPECT_EQ(Other->GetFirstPiece(), nullptr);

  EXPECT_EQ(PieceData(nullptr), nullptr);
  EXPECT_EQ(PieceUsedPtr(nullptr), nullptr);
}

TEST(Blob, RollbackRestoresTheContentsBeforeTheFirstChange) {
  const struct {
    const char* Change;
    std::function<void(TBlob&)> Apply;
    std::string Expected;
  } Cases[] = {
      {"write at 0", [](TBlob& B) { B.Write(0, 2, "xy"); }, "xycdef"},
      {"write inside", [](TBlob& B) { B.Write(3, 2, "XY"); }, "abcXYf"},
      {"truncate", [](TBlob& B) { B.Truncate(3); }, "abc"},
      {"truncate to 0", [](TBlob& B) { B.Truncate(0); }, ""},
      {"clear", [](TBlob& B) { B.Clear(); }, ""},
      {"assign", [](TBlob& B) { B.SetAsString("new"); }, "new"},
      {"two changes",
       [](TBlob& B) {
         B.Write(2, 2, "XY");
         B.Truncate(4);
       },
       "abXY"},
      {"no change", [](TBlob&) {}, "abcdef"},
  };
  for (const auto& Case : Cases) {
    BlobRef Cancelled = NewBlob("abcdef");
    // From here the first change keeps a copy of "abcdef". Cancel puts that copy back and Commit
    // drops it, and both leave rollback mode.
    Cancelled->EnableRollback();
    Case.Apply(*Cancelled);
    EXPECT_EQ(Cancelled->AsString(), Case.Expected) << Case.Change;
    Cancelled->Cancel();
    EXPECT_EQ(Cancelled->AsString(), "abcdef") << Case.Change;
    EXPECT_FALSE(Cancelled->RollbackEnabled());
    EXPECT_EQ(Cancelled->Rollback(), nullptr);
    // Called for its link checks on the restored list.
    Shape(*Cancelled);

    BlobRef Committed = NewBlob("abcdef");
    Committed->EnableRollback();
    Case.Apply(*Committed);
    Committed->Commit();
    EXPECT_EQ(Committed->AsString(), Case.Expected) << Case.Change;
    EXPECT_FALSE(Committed->RollbackEnabled());
    EXPECT_EQ(Committed->Rollback(), nullptr);
  }
}

TEST(Blob, RollbackCopyOnlyInCachedMode) {
  BlobRef Blob = NewBlob("abc");
  // Outside rollback mode, a change keeps no copy.
  Blob->Write(0, 1, "x");
  EXPECT_EQ(Blob->Rollback(), nullptr);
  try {
    Blob->SaveToRollback();
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Blob must be in cached mode");
  }
}

TEST(Blob, ClearedFlagMakesReadsAndWritesInvalid) {
  BlobRef Blob = NewBlob("abc");
  // A cleared flag marks the blob invalid, so both Read and Write throw.
  Blob->Flag = 0;
  char Buffer[4];
  for (const auto& Access : std::vector<std::function<void()>>{
           [&] { Blob->Read(0, 0, Buffer); },
           [&] { Blob->Write(0, 1, "x"); },
       }) {
    try {
      Access();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "Invalid BLOB");
    }
  }
  // Sets the flag back before BlobRef releases the blob at the end of the test.
  Blob->Flag = TBlob::ValidFlag;
}

// A value that a driver fetches only when it is first read.
class LateBlob : public TBlob {
public:
  void CheckValue() override {
    // Loaded makes the value load only once, however many reads follow.
    if (Loaded) return;
    Loaded = true;
    SetAsString("late");
  }
  bool Loaded = false;
};

TEST(Blob, ReadLoadsALateValueFirst) {
  std::unique_ptr<LateBlob, Releaser> Blob(new LateBlob);
  std::string Buffer(8, '\0');
  // Read calls CheckValue before copying, so the first read already sees "late".
  Buffer.resize(Blob->Read(0, 0, Buffer.data()));
  EXPECT_EQ(Buffer, "late");
}

TEST(SharedObject, LastReleaseDestroys) {
  struct Counted : TSharedObject {
    explicit Counted(bool& Destroyed) : FDestroyed(Destroyed) {}
    ~Counted() override { FDestroyed = true; }
    bool& FDestroyed;
  };
  bool Destroyed = false;
  auto* Object = new Counted(Destroyed);
  // A new object starts with one reference, and an AddRef followed by a Release leaves it at one.
  EXPECT_EQ(Object->RefCount(), 1);
  Object->AddRef();
  Object->Release();
  EXPECT_FALSE(Destroyed);
  EXPECT_EQ(Object->RefCount(), 1);
  // Free destroys the object while it still holds that one reference.
  Object->Free();
  EXPECT_TRUE(Destroyed);
}

} // namespace
