#pragma once
// The record store of the data-access library and the values it holds.
//
// Values that several record buffers, parameters and datasets hold at once
// (object types, object values, blobs, statement handles) are reference-counted
// objects derived from TSharedObject: created with one reference, freed by the
// last Release.
//
// TBlob is the value of a blob or memo field: a doubly linked list of pieces of
// raw memory. Appending never moves what is already stored, and the Oracle
// layer fetches and binds long values straight into piece memory through the
// addresses PieceData and PieceUsedPtr give. While a record is edited a blob can
// keep a rollback copy, restored by Cancel and dropped by Commit.
//
// Byte layouts, on 64-bit Linux (little-endian, pointers 8 bytes). Each layout
// is defined once below and used by every reader and writer, including the
// Oracle layer.
//
// Blob piece: one malloc'ed block of PieceHeaderSize + Size bytes.
//
//   OFFSET  SIZE  MEANING
//      0      8   Blob: the blob the piece is linked into, null while unlinked
//      8      4   Size: capacity of the data area in bytes
//     12      4   Used: bytes in use, 0 <= Used <= Size
//     16      8   Prev: previous piece of the blob, null for the first
//     24      8   Next: next piece of the blob, null for the last
//     32   Size   the data
//
// A blob's contents are the used bytes of its pieces in list order. A piece
// before the last one holding data may have spare room (pieces filled piecewise
// by the Oracle layer do); writes never fill it, since bytes put there would
// push the bytes of the following pieces back.

#include <cstddef>
#include <cstdint>
#include <string>

class TBlob;

class TSharedObject {
public:
  TSharedObject() = default;
  virtual ~TSharedObject();

  TSharedObject(const TSharedObject&) = delete;
  TSharedObject& operator=(const TSharedObject&) = delete;

  int RefCount() const { return FRefCount; }
  void AddRef() { ++FRefCount; }
  // Drops one reference; the last one destroys the object, which must have
  // been created with new.
  void Release();
  void Free() { Release(); }

private:
  int FRefCount = 1;
};

struct TPieceHeader {
  TBlob* Blob;        // the blob the piece is linked into; null while unlinked
  std::uint32_t Size; // capacity of the data area in bytes
  std::uint32_t Used; // bytes in use, never above Size
  TPieceHeader* Prev; // null for the first piece of a blob
  TPieceHeader* Next; // null for the last piece of a blob
};

constexpr std::size_t PieceHeaderSize = sizeof(TPieceHeader);
static_assert(PieceHeaderSize == 32 && offsetof(TPieceHeader, Size) == 8 &&
                  offsetof(TPieceHeader, Used) == 12 && offsetof(TPieceHeader, Prev) == 16 &&
                  offsetof(TPieceHeader, Next) == 24,
              "blob pieces are shared with the Oracle layer; keep the layout in the table above");

// Size of the pieces a blob's writes allocate. The number comes from a 22-byte
// header that filled 64 KB exactly; it is kept although the header has grown,
// because LOB reads and the long-value transfers size their pieces by it.
constexpr std::uint32_t DefaultPieceSize = 65514;

// The data area and the Used field of a piece, as the client library is given
// them for piecewise transfers; a null piece gives null.
char* PieceData(TPieceHeader* Piece);
std::uint32_t* PieceUsedPtr(TPieceHeader* Piece);

// A blob value. Sizes and positions are byte counts. Read and Write check the
// validity flag, which the destructor clears: driver code still holding a raw
// pointer to a destroyed blob gets "Invalid BLOB" as long as the memory has not
// been reused.
class TBlob : public TSharedObject {
public:
  static constexpr std::uint8_t ValidFlag = 0xDD;

  TBlob() = default;
  ~TBlob() override;

  // Loads a value that is not yet present; called at the start of every Read.
  // Drivers whose values are fetched late override it.
  virtual void CheckValue() {}
  // Bytes in use: the sum of the pieces' Used.
  virtual std::uint32_t GetSize();

  // Copies up to Count bytes from Position to Dest and returns how many were
  // copied; Count 0 means to the end.
  std::uint32_t Read(std::uint32_t Position, std::uint32_t Count, void* Dest);
  // Overwrites or appends Count bytes at Position; a Position beyond the size
  // appends, so a blob never has gaps.
  void Write(std::uint32_t Position, std::uint32_t Count, const void* Source);
  void Truncate(std::uint32_t NewSize);
  void Clear();
  // Gives the unused tails of the pieces back.
  void Compress();

  // Pieces are malloc'ed blocks; drivers that fill pieces themselves allocate,
  // link and free them only through these.
  void AllocPiece(TPieceHeader*& Piece, std::uint32_t Size);
  void ReallocPiece(TPieceHeader*& Piece, std::uint32_t NewSize);
  void FreePiece(TPieceHeader* Piece);
  void AppendPiece(TPieceHeader* Piece);
  void DeletePiece(TPieceHeader* Piece);
  void CompressPiece(TPieceHeader*& Piece);
  TPieceHeader* GetFirstPiece() const { return FFirstPiece; }

  // Cached mode for one edit: the first change keeps a copy of the contents,
  // Cancel restores it and Commit drops it; both end cached mode.
  void EnableRollback() { FRollbackEnabled = true; }
  // Keeps a copy of the contents as the rollback copy; only in cached mode.
  void SaveToRollback();
  void Commit();
  void Cancel();
  bool RollbackEnabled() const { return FRollbackEnabled; }
  TBlob* Rollback() const { return FRollback; }

  std::string AsString();
  void SetAsString(const std::string& Value);

  void CheckValid() const;

  std::uint32_t PieceSize = DefaultPieceSize; // size of the pieces writes allocate
  std::uint8_t Flag = ValidFlag;              // ValidFlag until the blob is destroyed

private:
  void SaveToRollbackOnFirstChange();
  TPieceHeader* LastPieceHoldingData() const;

  TPieceHeader* FFirstPiece = nullptr;
  bool FRollbackEnabled = false;
  TBlob* FRollback = nullptr; // owned reference; the contents before the first change
};
