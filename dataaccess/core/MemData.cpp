#include "dataaccess/core/MemData.h"

#include "framework/base/Exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The compiler may drop a store to an object whose lifetime is ending. The
// markers that let a later use of a destroyed object be detected must survive.
template <class T> void StoreOnDestruction(T& Field, T Value) {
  *static_cast<volatile T*>(&Field) = Value;
}

std::uint32_t Narrow(std::uint64_t Value) {
  return static_cast<std::uint32_t>(Value);
}

} // namespace

// An object destroyed without its last Release (one on the stack) still
// shows a count of 0, so that a later Release of it is caught.
TSharedObject::~TSharedObject() {
  FRefCount.store(0, std::memory_order_relaxed);
}

bool TSharedObject::TryAddRef() {
  int Count = FRefCount.load(std::memory_order_relaxed);
  while (Count > 0)
    if (FRefCount.compare_exchange_weak(Count, Count + 1, std::memory_order_relaxed)) return true;
  return false;
}

// The count is decremented before the object goes, so that TryAddRef on
// another thread sees 0 for an object being destroyed. The release order makes
// every thread's last use of the object happen before the destructor runs.
void TSharedObject::Release() {
  const int Count = FRefCount.fetch_sub(1, std::memory_order_acq_rel);
  // A release too many leaves the count as it was.
  if (Count < 1) FRefCount.fetch_add(1, std::memory_order_relaxed);
  QV_ASSERT(Count >= 1, "MemData");
  if (Count == 1) delete this;
}

char* PieceData(TPieceHeader* Piece) {
  return Piece ? reinterpret_cast<char*>(Piece) + PieceHeaderSize : nullptr;
}

std::uint32_t* PieceUsedPtr(TPieceHeader* Piece) {
  return Piece ? &Piece->Used : nullptr;
}

// Destructors cannot report "Invalid BLOB"; destroying a blob twice is a
// double delete that no flag can catch.
TBlob::~TBlob() {
  StoreOnDestruction(Flag, std::uint8_t{0});
  FRollbackEnabled = false;
  Clear();
  if (FRollback) FRollback->Release();
}

void TBlob::CheckValid() const {
  if (Flag != ValidFlag) throw Exception("Invalid BLOB");
}

std::uint32_t TBlob::GetSize() {
  std::uint64_t Size = 0;
  for (TPieceHeader* Piece = FFirstPiece; Piece; Piece = Piece->Next)
    Size += Piece->Used;
  return Narrow(Size);
}

std::uint32_t TBlob::Read(std::uint32_t Position, std::uint32_t Count, void* Dest) {
  CheckValid();
  CheckValue();
  const std::uint32_t Size = GetSize();
  if (Count == 0) Count = Size;
  if (!FFirstPiece || Position > Size) return 0;

  const std::uint64_t End = std::uint64_t{Position} + Count;
  char* Out = static_cast<char*>(Dest);
  std::uint64_t Copied = 0;
  std::uint64_t Offset = 0;
  for (TPieceHeader* Piece = FFirstPiece; Piece && Offset < End; Piece = Piece->Next) {
    const std::uint64_t PieceEnd = Offset + Piece->Used;
    if (PieceEnd > Position) {
      const std::uint64_t From = std::max<std::uint64_t>(Position, Offset);
      const std::uint64_t To = std::min(End, PieceEnd);
      std::memcpy(Out + Copied, PieceData(Piece) + (From - Offset), To - From);
      Copied += To - From;
    }
    Offset = PieceEnd;
  }
  return Narrow(Copied);
}

// Bytes go where they are in the contents: over used bytes, then into the
// spare room of the last piece holding data and of the empty pieces after it,
// then into new pieces. Spare room of an earlier piece is left alone, because
// filling it would push the bytes of the pieces after it back.
void TBlob::Write(std::uint32_t Position, std::uint32_t Count, const void* Source) {
  CheckValid();
  BeforeChange(false);
  SaveToRollbackOnFirstChange();
  Position = std::min(Position, GetSize());

  const char* In = static_cast<const char*>(Source);
  std::uint64_t Cur = Position;
  const std::uint64_t End = Cur + Count;
  const TPieceHeader* Last = LastPieceHoldingData();
  bool DataFollows = Last != nullptr;
  std::uint64_t Offset = 0;
  for (TPieceHeader* Piece = FFirstPiece; Piece && Cur < End; Piece = Piece->Next) {
    if (Piece == Last) DataFollows = false;
    const std::uint32_t Room = DataFollows ? Piece->Used : Piece->Size;
    if (Cur < Offset + Room) {
      const std::uint32_t InPiece = Narrow(Cur - Offset);
      QV_ASSERT(InPiece <= Piece->Used, "MemData");
      const std::uint32_t N = Narrow(std::min<std::uint64_t>(Room - InPiece, End - Cur));
      std::memcpy(PieceData(Piece) + InPiece, In, N);
      Piece->Used = std::max(Piece->Used, InPiece + N);
      In += N;
      Cur += N;
    }
    Offset += Piece->Used;
  }

  while (Cur < End) {
    TPieceHeader* Piece;
    AllocPiece(Piece, std::min(PieceSize, Count));
    const std::uint32_t N = Narrow(std::min<std::uint64_t>(Piece->Size, End - Cur));
    std::memcpy(PieceData(Piece), In, N);
    Piece->Used = N;
    AppendPiece(Piece);
    In += N;
    Cur += N;
  }
}

// Pieces past the new end keep their memory with nothing in use, so that
// writing the value again does not allocate.
void TBlob::Truncate(std::uint32_t NewSize) {
  if (NewSize == 0) {
    Clear();
    return;
  }
  BeforeChange(false);
  SaveToRollbackOnFirstChange();
  std::uint64_t Offset = 0;
  for (TPieceHeader* Piece = FFirstPiece; Piece; Piece = Piece->Next) {
    if (Offset + Piece->Used > NewSize)
      Piece->Used = Narrow(NewSize - std::min<std::uint64_t>(NewSize, Offset));
    Offset += Piece->Used;
  }
}

void TBlob::Clear() {
  BeforeChange(true);
  SaveToRollbackOnFirstChange();
  while (FFirstPiece)
    FreePiece(FFirstPiece);
}

void TBlob::Compress() {
  for (TPieceHeader* Piece = FFirstPiece; Piece;) {
    TPieceHeader* Next = Piece->Next;
    CompressPiece(Piece);
    Piece = Next;
  }
}

void TBlob::AllocPiece(TPieceHeader*& Piece, std::uint32_t Size) {
  QV_ASSERT(Size > 0, "MemData");
  void* Memory = std::malloc(PieceHeaderSize + Size);
  if (!Memory) throw std::bad_alloc();
  Piece = static_cast<TPieceHeader*>(Memory);
  *Piece = TPieceHeader{nullptr, Size, 0, nullptr, nullptr};
}

void TBlob::ReallocPiece(TPieceHeader*& Piece, std::uint32_t NewSize) {
  if (NewSize == 0) {
    FreePiece(Piece);
    Piece = nullptr;
    return;
  }
  void* Memory = std::realloc(Piece, PieceHeaderSize + NewSize);
  if (!Memory) throw std::bad_alloc();
  Piece = static_cast<TPieceHeader*>(Memory);
  Piece->Size = NewSize;
  Piece->Used = std::min(Piece->Used, NewSize);
  if (Piece->Prev)
    Piece->Prev->Next = Piece;
  else if (Piece->Blob)
    Piece->Blob->FFirstPiece = Piece;
  if (Piece->Next) Piece->Next->Prev = Piece;
}

void TBlob::FreePiece(TPieceHeader* Piece) {
  if (Piece->Blob) Piece->Blob->DeletePiece(Piece);
  std::free(Piece);
}

void TBlob::AppendPiece(TPieceHeader* Piece) {
  Piece->Blob = this;
  Piece->Next = nullptr;
  Piece->Prev = nullptr;
  if (!FFirstPiece) {
    FFirstPiece = Piece;
    return;
  }
  TPieceHeader* Tail = FFirstPiece;
  while (Tail->Next)
    Tail = Tail->Next;
  Tail->Next = Piece;
  Piece->Prev = Tail;
}

void TBlob::DeletePiece(TPieceHeader* Piece) {
  QV_ASSERT(Piece->Blob == this, "MemData");
  if (Piece->Prev)
    Piece->Prev->Next = Piece->Next;
  else
    FFirstPiece = Piece->Next;
  if (Piece->Next) Piece->Next->Prev = Piece->Prev;
  Piece->Blob = nullptr;
  Piece->Prev = nullptr;
  Piece->Next = nullptr;
}

void TBlob::CompressPiece(TPieceHeader*& Piece) {
  if (Piece->Used < Piece->Size) ReallocPiece(Piece, Piece->Used);
}

TPieceHeader* TBlob::LastPieceHoldingData() const {
  TPieceHeader* Last = nullptr;
  for (TPieceHeader* Piece = FFirstPiece; Piece; Piece = Piece->Next)
    if (Piece->Used > 0) Last = Piece;
  return Last;
}

// The copy leaves the contents in place: the change that follows works on
// them as they are, and only Cancel brings the copy back.
void TBlob::SaveToRollback() {
  if (!FRollbackEnabled) throw Exception("Blob must be in cached mode");
  auto* Copy = new TBlob;
  Copy->PieceSize = PieceSize;
  try {
    for (TPieceHeader* Piece = FFirstPiece; Piece; Piece = Piece->Next) {
      if (Piece->Used == 0) continue;
      TPieceHeader* Saved;
      Copy->AllocPiece(Saved, Piece->Used);
      std::memcpy(PieceData(Saved), PieceData(Piece), Piece->Used);
      Saved->Used = Piece->Used;
      Copy->AppendPiece(Saved);
    }
  } catch (...) {
    Copy->Release();
    throw;
  }
  if (FRollback) FRollback->Release();
  FRollback = Copy;
}

void TBlob::SaveToRollbackOnFirstChange() {
  if (FRollbackEnabled && !FRollback) SaveToRollback();
}

void TBlob::Commit() {
  if (FRollback) {
    FRollback->Release();
    FRollback = nullptr;
  }
  FRollbackEnabled = false;
}

void TBlob::Cancel() {
  if (FRollback) {
    std::swap(FFirstPiece, FRollback->FFirstPiece);
    for (TPieceHeader* Piece = FFirstPiece; Piece; Piece = Piece->Next)
      Piece->Blob = this;
    for (TPieceHeader* Piece = FRollback->FFirstPiece; Piece; Piece = Piece->Next)
      Piece->Blob = FRollback;
    FRollback->Release();
    FRollback = nullptr;
  }
  FRollbackEnabled = false;
}

std::string TBlob::AsString() {
  const std::uint32_t Size = GetSize();
  if (Size == 0) return {};
  std::string Result(Size, '\0');
  Result.resize(Read(0, Size, Result.data()));
  return Result;
}

void TBlob::SetAsString(const std::string& Value) {
  Clear();
  Write(0, Narrow(Value.size()), Value.data());
}
