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
// Object, reference, array and nested-table columns are described by a
// TObjectType (a list of TAttribute) and hold TDBObject values. Every type
// registers itself in one process-wide TObjectTypes list, so that a type is
// described once and shared by name.
//
// TData is the abstract record source: it owns the field descriptors
// (TFieldDesc), fixes the byte layout of a record buffer, reads and writes
// single values in a buffer, parses and evaluates filter expressions, and
// declares the virtual interface every record store implements (open, close,
// navigation, bookmarks, editing, cached updates).
//
// Byte layouts, on 64-bit Linux (little-endian, pointers 8 bytes). Each layout
// is defined once below and used by every reader and writer, including the
// Oracle layer.
//
// Record buffer: one malloc'ed block of RecordSize bytes (AllocRecBuf). The
// values are packed without alignment gaps, so they are read and written with
// memcpy, never through typed pointers.
//
//   OFFSET            SIZE            MEANING
//      0              DataSize        the values, field n at Offset(n), Size(n)
//                                     bytes; Offset(1) = 0, Offset(n) =
//                                     Offset(n-1) + Size(n-1)
//   DataSize          IndicatorSize   null indicators; in TData one byte per
//                                     field, the byte at DataSize + FieldNo - 1
//                                     is 1 when the field is null, 0 otherwise
//
//   RecordSize = DataSize + IndicatorSize; a driver may widen the indicator
//   area (GetIndicatorSize) and then overrides GetNull and SetNull.
//
// A value in the record, by data type code:
//
//   dtString               Size     UTF-8 bytes, zero-terminated
//   dtSmallint, dtWord     2        signed / unsigned 16-bit
//   dtBoolean              2        16-bit, 0 false, anything else true
//   dtInteger              4        signed 32-bit
//   dtFloat, dtExtended    8        double, rounded to Scale decimals when stored
//   dtDate                 8        TDateTime (a driver may store its own form)
//   dtLargeint             8        signed 64-bit
//   dtBlob, dtMemo         8        TBlob*, one reference held by the record
//   dtObject .. dtTable    8        TDBObject* (object, reference, array or
//                                   nested-table value), one reference
//   attribute fields       0        live inside the object of their root field
//
// The in-memory record store: TMemData keeps its records as items of a doubly
// linked list. Items come from blocks of ten that the block manager allocates,
// so the list costs one allocation per ten records, and a block is freed as
// soon as its last item is. Record numbers are kept without walking the whole
// list: an insert or a delete renumbers only the half of the list nearer to its
// end and shifts the other half through RecNoOffset. In cached mode a record
// that changes enters the update list, and its first change keeps a rollback
// item with the record as it was, so the changes can be applied, committed,
// cancelled one by one or all at once. The filter expression is evaluated
// once per record and filter: its answer stays in the item (FilterStamp,
// FilterVerdict) until the record is written or the filter changes.
//
// Item: one record of the list, ItemSize(RecordSize) bytes inside a block.
//
//   OFFSET  SIZE  MEANING
//      0      8   Block: the block holding the item
//      8      8   Prev: previous item of the record list while in use, of the free list while free
//     16      8   Next: next item, likewise
//     24      8   Rollback: an item holding the record as it was before its first cached change, or null
//     32      1   UpdateStatus: a TUpdateStatus
//     33      1   UpdateResult: the TUpdateAction of its last apply, uaNone (5) when not applied
//     34      2   FilterStamp: the filter generation FilterVerdict was given in; 0 for none
//     36      4   Order: signed; the record number is Order + RecNoOffset (visible items only)
//     40      1   Flag: ItemFree (0xDD) while on the free list, ItemInUse (0xEE) while in use,
//                 ItemUnused (0) in a block fresh from AllocBlock
//     41      1   FilterVerdict: 1 when the filter expression lets the record through, else 0
//     42      2   -
//     44      4   Stamp: a number no earlier allocation of the same block manager has had
//     48  RecordSize  the record buffer
//        then up to 7 bytes of padding, so that the next item is 8-byte aligned
//
// Block: one malloc'ed allocation of BlockSize(ItemCount, RecordSize) bytes.
//
//   OFFSET  SIZE  MEANING
//      0      4   ItemCount: items in the block
//      4      4   UsedItems: items of the block now in use
//      8      8   Prev: previous block
//     16      8   Next: next block
//     24      1   Flag: BlockValid (0xDD)
//     25      7   -
//     32   ItemCount x ItemSize(RecordSize)   the items, one after another
//
// Only the block manager links and unlinks blocks and free items; the record
// list of TMemData links the items in use. None of it is shared between threads.
//
// Bookmark (TBookmark, 24 bytes), as the dataset keeps it behind each record:
//
//   OFFSET  SIZE  MEANING
//      0      4   RefreshIteration: the store's refresh iteration when taken
//      4      4   padding
//      8      8   Item: the item of the record, null when there was none
//     16      4   Order: the record number when taken, -1 when none
//     20      4   ItemStamp: the item's allocation stamp when taken, so that
//                 an item freed and reused meanwhile is told apart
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

#include "dataaccess/core/CRParser.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Variant.h"
#include "framework/data/UpdateTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TBlob;

// The count is atomic: object types are shared by every session of the
// process, and sessions may run on threads of their own, so references to one
// object are taken and given back on several threads at once. An uncontended
// atomic increment costs little more than a plain one.
class TSharedObject {
public:
  TSharedObject() = default;
  virtual ~TSharedObject();

  TSharedObject(const TSharedObject&) = delete;
  TSharedObject& operator=(const TSharedObject&) = delete;

  int RefCount() const { return FRefCount.load(std::memory_order_relaxed); }
  void AddRef() { FRefCount.fetch_add(1, std::memory_order_relaxed); }
  // Adds a reference unless the last one is already gone, and tells which.
  // For a list that finds its objects by name while another thread may give
  // back the last reference to one of them: an object whose count has reached
  // 0 is being destroyed and must not be handed out again. The caller must
  // know the memory is still there, e.g. because the destructor leaves the
  // list under the lock the caller holds.
  bool TryAddRef();
  // Drops one reference; the last one destroys the object, which must have
  // been created with new.
  void Release();
  void Free() { Release(); }

private:
  std::atomic<int> FRefCount{1};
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
  // Called before every change of the contents (Write, Truncate, Clear),
  // WholeValue telling whether the change replaces them all. Drivers whose
  // values are fetched late override it, so that a change applies to the value
  // and no late fetch overwrites it.
  virtual void BeforeChange(bool /*WholeValue*/) {}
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

// --- Data types --------------------------------------------------------------

// Internal data type codes of field descriptors, attributes and parameters.
// The Oracle layer adds codes of its own (all below 64).
constexpr std::uint16_t dtUnknown = 0;
constexpr std::uint16_t dtString = 1;
constexpr std::uint16_t dtSmallint = 3;
constexpr std::uint16_t dtInteger = 4;
constexpr std::uint16_t dtFloat = 5;
constexpr std::uint16_t dtDate = 6;
constexpr std::uint16_t dtWord = 7;
constexpr std::uint16_t dtBoolean = 8;
constexpr std::uint16_t dtLargeint = 9;
constexpr std::uint16_t dtExtended = 10; // the second float kind, handled as dtFloat
constexpr std::uint16_t dtBlob = 12;
constexpr std::uint16_t dtMemo = 13;
constexpr std::uint16_t dtObject = 14;
constexpr std::uint16_t dtReference = 15;
constexpr std::uint16_t dtArray = 16;
constexpr std::uint16_t dtTable = 17;

// A set of data type codes; codes of 64 and above are never members.
class TDataTypes {
public:
  constexpr TDataTypes() = default;
  constexpr TDataTypes(std::initializer_list<std::uint16_t> Types) {
    for (std::uint16_t Type : Types)
      Include(Type);
  }

  constexpr TDataTypes& Include(std::uint16_t Type) {
    if (Type < 64) FBits |= std::uint64_t{1} << Type;
    return *this;
  }
  constexpr bool Contains(std::uint16_t Type) const { return Type < 64 && (FBits >> Type & 1) != 0; }
  constexpr bool IsEmpty() const { return FBits == 0; }

  friend constexpr TDataTypes operator|(TDataTypes A, TDataTypes B) {
    A.FBits |= B.FBits;
    return A;
  }
  friend constexpr bool operator==(TDataTypes, TDataTypes) = default;

private:
  std::uint64_t FBits = 0;
};

// Object, reference, array and nested-table codes: fields whose value is a
// TDBObject and attributes that have an object type.
constexpr TDataTypes ObjectDataTypes{dtObject, dtReference, dtArray, dtTable};

// --- Object types ------------------------------------------------------------

class TObjectType;

// One attribute of an object type, or the element of an array or table type
// (named "ELEMENT"). Owned by its type. The Oracle layer fills the sizes and
// offsets from the server's description.
class TAttribute {
public:
  explicit TAttribute(TObjectType* Owner) : FOwner(Owner) {}
  ~TAttribute();

  TAttribute(const TAttribute&) = delete;
  TAttribute& operator=(const TAttribute&) = delete;

  std::string Name;
  std::uint16_t DataType = dtUnknown;
  std::uint16_t Length = 0;
  std::uint16_t Scale = 0;
  std::uint32_t Size = 0;            // bytes of the value in the record store
  std::uint32_t DataSize = 0;        // bytes of the value inside the client's instance
  std::uint32_t Offset = 0;          // of the value inside the instance
  std::uint32_t IndicatorOffset = 0; // of its 2-byte null indicator inside the indicator structure
  std::uint16_t AttributeNo = 0;     // 1-based position in the type's attribute list

  TObjectType* ObjectType() const { return FObjectType; }
  // Holds a reference to the new type unless it is named as the owning type:
  // a type that refers to itself must not keep itself alive.
  void SetObjectType(TObjectType* Value);
  TObjectType* Owner() const { return FOwner; }

private:
  TObjectType* FObjectType = nullptr;
  bool FHoldsObjectType = false; // whether FObjectType carries a reference of ours
  TObjectType* FOwner;
};

// The description of an object, reference, array or table type. Created with
// one reference, it joins the process-wide TObjectTypes list and leaves it when
// the last reference goes.
class TObjectType : public TSharedObject {
public:
  TObjectType();
  ~TObjectType() override;

  std::string Name;
  std::uint16_t DataType = dtUnknown; // dtObject, dtReference, dtArray or dtTable
  std::uint32_t Size = 0;             // number of elements of an array type

  int AttributeCount() const { return static_cast<int>(FAttributes.size()); }
  TAttribute* Attributes(int Index) const; // 0-based
  // Appends a blank attribute owned by this type.
  TAttribute* AddAttribute();
  void ClearAttributes();

  // Finds an attribute by a path of names separated by "." with "[n]" for an
  // array element, walking into the types of object attributes, compared
  // case-insensitively: "ADDR.STREET", "PHONES[3]". Null when there is none.
  TAttribute* FindAttribute(std::string_view Name) const;
  // As FindAttribute; raises Exception "Attribute %s not found" instead of
  // giving null.
  TAttribute* AttributeByName(std::string_view Name) const;

private:
  std::vector<std::unique_ptr<TAttribute>> FAttributes;
};

// The registered object types, in registration order. Types add and remove
// themselves; the list guards itself, since types may be described on a
// worker thread.
class TObjectTypes {
public:
  int Count() const;
  // The first type whose name equals Name (trimmed) ignoring case; null when none.
  // No reference is added.
  TObjectType* FindTypeByName(std::string_view Name) const;

  void Add(TObjectType* Type);
  void Remove(TObjectType* Type);

private:
  mutable std::mutex FLock;
  std::vector<TObjectType*> FItems;
};

// The process-wide list, created on first use and freed at program end.
TObjectTypes& ObjectTypes();

// A value of an object, reference, array or table field. The Oracle layer
// implements the attribute access.
class TDBObject : public TSharedObject {
public:
  ~TDBObject() override;

  TObjectType* ObjectType() const { return FObjectType; }
  // Holds a reference to the new type and releases the old one.
  void SetObjectType(TObjectType* Value);

  // Reads the attribute at Name (a path as TObjectType::FindAttribute takes it)
  // into Dest in the form GetField hands out; a null Dest only tests for null.
  // The base holds no attributes: always blank.
  virtual void GetAttributeValue(const std::string& Name, void* Dest, bool& IsBlank);
  // Writes the attribute at Name from Source; a null Source sets it null.
  virtual void SetAttributeValue(const std::string& Name, const void* Source);

private:
  TObjectType* FObjectType = nullptr; // owned reference
};

// --- Field descriptors -------------------------------------------------------

// One field of a record: a column of the driver's select list or an attribute
// (or array element) of an object column.
class TFieldDesc {
public:
  TFieldDesc() = default;
  virtual ~TFieldDesc();

  TFieldDesc(const TFieldDesc&) = delete;
  TFieldDesc& operator=(const TFieldDesc&) = delete;

  std::string Name;       // attribute name, "[i]" for an array element
  std::string ActualName; // full path: "ADDR.STREET", "PHONES[3]"
  std::uint16_t DataType = dtUnknown;
  std::uint16_t SubDataType = 0;   // a driver's refinement; 0 in the generic layer
  std::uint16_t Length = 0;        // characters of a string, precision of a number
  std::uint16_t Scale = 0;         // decimals; floats are rounded to it when stored
  std::uint16_t FieldNo = 0;       // 1-based position in the descriptor list
  std::uint16_t ActualFieldNo = 0; // 1-based position in the driver's select list
  std::uint32_t Size = 0;          // bytes in the record buffer; 0 for attribute fields
  std::uint32_t Offset = 0;        // of the value in the record buffer
  bool Required = false;
  bool ReadOnly = false;
  bool Fixed = false; // fixed-length character field
  bool HiddenCol = false;
  TFieldDesc* ParentField = nullptr; // not owned
  bool Hidden = false;               // gets no field definition in the dataset
  void* DefineHandle = nullptr;      // the driver's define handle of the column

  TObjectType* ObjectType() const { return FObjectType; }
  // Holds a reference to the new type and releases the old one.
  void SetObjectType(TObjectType* Value);
  bool HasParent() const { return ParentField != nullptr; }

private:
  TObjectType* FObjectType = nullptr; // owned reference
};

// The descriptors of a record source, in field order; owns them.
class TFieldDescs {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TFieldDesc* Items(int Index) const { // 0-based
    QV_ASSERT(Index >= 0 && Index < Count(), "MemData");
    return FItems[static_cast<std::size_t>(Index)].get();
  }
  TFieldDesc* operator[](int Index) const { return Items(Index); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  // Appends and returns the descriptor.
  TFieldDesc* Add(std::unique_ptr<TFieldDesc> Field);
  void Clear();

  // A name with "." or "[" is matched against ActualName, any other against
  // Name, ignoring case; the first match wins; null when none.
  TFieldDesc* FindField(std::string_view Name) const;
  // As FindField; raises Exception "Filed %s not found" instead of giving null.
  TFieldDesc* FieldByName(std::string_view Name) const;

private:
  std::vector<std::unique_ptr<TFieldDesc>> FItems;
};

// The value object in a complex field's slot of a record (a blob or a
// TDBObject, by the field's type), null when there is none; records are
// packed, so the pointer is copied in and out.
inline TSharedObject* SlotObject(const void* RecBuf, const TFieldDesc& Field) {
  TSharedObject* Value;
  std::memcpy(&Value, static_cast<const char*>(RecBuf) + Field.Offset, sizeof Value);
  return Value;
}

inline void SetSlotObject(void* RecBuf, const TFieldDesc& Field, TSharedObject* Value) {
  std::memcpy(static_cast<char*>(RecBuf) + Field.Offset, &Value, sizeof Value);
}

// The value in the record slot of an integer type (dtSmallint, dtWord,
// dtLargeint; any other code as dtInteger), widened.
inline std::int64_t SlotInteger(const void* Address, std::uint16_t DataType) {
  const auto Read = [Address](auto Value) -> std::int64_t {
    std::memcpy(&Value, Address, sizeof Value);
    return Value;
  };
  switch (DataType) {
  case dtSmallint:
    return Read(std::int16_t{});
  case dtWord:
    return Read(std::uint16_t{});
  case dtLargeint:
    return Read(std::int64_t{});
  default:
    return Read(std::int32_t{});
  }
}

// std::memcpy for the copies of values and of whole records, which are mostly
// shorter than 64 bytes and made on every read and write: up to 64 bytes it
// is two fixed-size copies that may overlap in the middle, with no call.
inline void CopyBytes(void* Dest, const void* Source, std::size_t Size) {
  auto* To = static_cast<char*>(Dest);
  const auto* From = static_cast<const char*>(Source);
  const auto Ends = [&](auto Chunk) {
    constexpr std::size_t Width = sizeof Chunk;
    std::memcpy(&Chunk, From, Width);
    std::memcpy(To, &Chunk, Width);
    std::memcpy(&Chunk, From + Size - Width, Width);
    std::memcpy(To + Size - Width, &Chunk, Width);
  };
  struct T16 {
    char Bytes[16];
  };
  struct T32 {
    char Bytes[32];
  };
  if (Size > 64)
    std::memcpy(To, From, Size);
  else if (Size > 32)
    Ends(T32{});
  else if (Size > 16)
    Ends(T16{});
  else if (Size >= 8)
    Ends(std::uint64_t{});
  else if (Size >= 4)
    Ends(std::uint32_t{});
  else if (Size >= 2)
    Ends(std::uint16_t{});
  else if (Size == 1)
    *To = *From;
}

// The number in a record slot of a number type, as a double: the form in
// which the variant rules compare an integer with a float.
inline double SlotNumber(const void* Address, std::uint16_t DataType) {
  if (DataType != dtFloat && DataType != dtExtended)
    return static_cast<double>(SlotInteger(Address, DataType));
  double Value;
  std::memcpy(&Value, Address, sizeof Value);
  return Value;
}

// The value rounded to Scale decimals by way of fixed-point text (precision 18),
// half away from zero as the float formatter rounds; Scale < 1 leaves it as is.
double RoundToScale(double Value, int Scale);

// --- Bookmarks ---------------------------------------------------------------

struct TItemHeader; // an item of the in-memory record list (TMemData)

struct TBookmark {
  std::int32_t RefreshIteration; // the store's refresh iteration when taken
  TItemHeader* Item;             // null when there was no current item
  std::int32_t Order;            // record number when taken, -1 when none
  std::uint32_t ItemStamp;       // the item's allocation stamp when taken
};

static_assert(sizeof(TBookmark) == 24 && offsetof(TBookmark, Item) == 8 && offsetof(TBookmark, Order) == 16 &&
                  offsetof(TBookmark, ItemStamp) == 20,
              "the dataset stores bookmarks by this layout; keep the table above");

// Where a read left the cursor and, on a record, what the dataset keeps of the
// record behind its values (TData::GetCursorPlace).
struct TCursorPlace {
  bool AtBOF = false;
  bool AtEOF = false;
  std::int32_t RecordNo = 0;
  TUpdateStatus UpdateStatus = usUnmodified;
  TBookmark Bookmark{};
};

// --- Filter expressions ------------------------------------------------------

// The filter lexer, TBoolParser, lives with the SQL lexer (CRParser.h).

enum TExpressionNodeType : std::uint8_t {
  ntEqual = 0,     // Left = Right (wildcards when Left is text)
  ntMore = 1,      // Left > Right
  ntLess = 2,      // Left < Right
  ntMoreEqual = 3, // Left >= Right
  ntLessEqual = 4, // Left <= Right
  ntNoEqual = 5,   // Left <> Right
  ntAnd = 6,
  ntOr = 7,
  ntNot = 8,    // Left only
  ntField = 9,  // Value: the field name
  ntValue = 10, // Value: a string, a float or Null
  ntTrue = 11,
  ntFalse = 12,
};

// Left op Right for two numbers, op a comparison; a NaN is unordered and
// equal to nothing, as the processor compares it.
inline bool NumbersHold(TExpressionNodeType NodeType, double Left, double Right) {
  switch (NodeType) {
  case ntEqual:
    return Left == Right;
  case ntNoEqual:
    return Left != Right;
  case ntMore:
    return Left > Right;
  case ntLess:
    return Left < Right;
  case ntMoreEqual:
    return Left >= Right;
  default:
    return Left <= Right;
  }
}

// A node of a parsed filter expression. The nodes of one tree are chained by
// Next, newest first, and freed together.
struct TExpressionNode {
  TExpressionNode* Next = nullptr;
  TExpressionNodeType NodeType = ntTrue;
  TExpressionNode* Left = nullptr;
  TExpressionNode* Right = nullptr;
  Variant Value;
  double Number = 0; // a number constant's Value, read once
  // A field node names its field by number as well, so that evaluating a record
  // needs no look-up by name; the descriptors do not change while the data is open.
  int FieldNo = 0;
  // A comparison of a number field with a number constant is decided when it is
  // parsed to be compared in place: InPlaceField is the field's descriptor,
  // InPlaceOp the comparison as it reads with the field on its left, and
  // InPlaceNumber the constant.
  const TFieldDesc* InPlaceField = nullptr;
  TExpressionNodeType InPlaceOp = ntEqual;
  double InPlaceNumber = 0;
};

// Matches Str against Mask, where "*" stands for any run of characters and "_"
// for exactly one; case-sensitive. 0: no match, 1: match, 2: Str ended first.
int MaskMatch(std::string_view Str, std::string_view Mask);
bool MatchesMask(std::string_view Str, std::string_view Mask);

// --- The record source -------------------------------------------------------

// The abstract record source. States: unprepared, prepared (descriptors built
// unless FieldsAtOpen), active (open). Record buffers are RecordSize bytes laid
// out as the table at the top of this file; field numbers are 1-based.
//
// The destructor runs TData's own Close; a descendant that overrides what
// Close reaches closes in its own destructor.
class TData {
public:
  TData();
  virtual ~TData();

  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  // --- Virtual operations, in slot order ---

  virtual void InternalPrepare();           // clears FieldsAtOpen
  virtual void InternalUnPrepare();         // nothing
  virtual void InternalOpen();              // nothing
  virtual void InternalClose();             // nothing
  virtual void InitData();                  // BOF and EOF set, no records
  virtual void FreeData();                  // InitData
  virtual void InternalInitFields();        // drivers describe their fields here
  virtual std::uint32_t GetIndicatorSize(); // one byte per field
  virtual bool GetEOF();
  virtual bool GetBOF();
  virtual std::int32_t GetRecordCount(); // -1: not known
  virtual std::int32_t GetRecordNo();    // -1: not known
  virtual void SetRecordNo(std::int32_t Value);
  // Write a record through the owner (OnAppend, OnDelete, OnUpdate) outside
  // cached mode. DoOnAppend answers false when the row was not written; the
  // base answers true.
  virtual bool DoOnAppend(void* RecBuf);
  virtual void DoOnDelete();
  virtual void DoOnUpdate(void* RecBuf);
  virtual bool GetUpdatesPending(); // false
  virtual void SetUpdateRecordTypes(TUpdateRecordTypes Value);
  virtual void Open();
  virtual void Close();
  virtual void Prepare();
  virtual void UnPrepare();
  virtual void Reopen(); // Close, then Open
  // Rebuilds the descriptors (when AutoInitFields) and assigns the offsets.
  virtual void InitFields();
  virtual bool GetNull(int FieldNo, void* RecBuf);
  // True when the null indicators are TData's own flag bytes, one per field
  // after the values (see FOwnNullFlags), and when a date is a TDateTime in the
  // record (FOwnDates). The dataset's fields then read such values there.
  bool OwnNullFlags() const { return FOwnNullFlags; }
  bool OwnDates() const { return FOwnDates; }
  // GetNull for a field of the record's own (no attribute): the null flag
  // itself when the flags are TData's. Every read and comparison asks.
  bool NullInPlace(int FieldNo, void* RecBuf) {
    return FOwnNullFlags ? static_cast<const char*>(RecBuf)[FDataSize + FieldNo - 1] == 1
                         : GetNull(FieldNo, RecBuf);
  }
  // Setting a blob field null also empties its blob.
  virtual void SetNull(int FieldNo, void* RecBuf, bool Value);
  // Raise EConvertError "Cannot convert type" for blob, memo, object and other
  // types without a variant form, and for a variant that does not fit the field.
  virtual Variant GetFieldAsVariant(int FieldNo, void* RecBuf);
  virtual void PutFieldAsVariant(int FieldNo, void* RecBuf, const Variant& Value);
  // Format 0: Dest/Source is the dataset's native form, milliseconds of a time
  // stamp in a double; format 1: a TDateTime. A store that keeps dates in a
  // form of its own overrides both and clears FOwnDates.
  virtual void GetDateFromBuf(const void* Buf, void* Dest, int Format);
  virtual void PutDateToBuf(void* Buf, const void* Source, int Format);
  virtual TDataTypes GetBlobFieldTypes();    // dtBlob, dtMemo
  virtual TDataTypes GetComplexFieldTypes(); // GetBlobFieldTypes
  virtual void GetRecord(void* RecBuf) = 0;
  virtual void GetNextRecord(void* RecBuf) = 0;
  virtual void GetPriorRecord(void* RecBuf) = 0;
  virtual void PutRecord(void* RecBuf) = 0;
  virtual void AppendRecord(void* RecBuf) = 0;
  virtual void InsertRecord(void* RecBuf) = 0;
  virtual void UpdateRecord(void* RecBuf) = 0;
  virtual void DeleteRecord() = 0;
  // Ends an edit without posting: frees the edit buffer's own object values
  // and restores every blob from its rollback copy.
  virtual void CancelRecord(void* RecBuf);
  // The value objects of a record's top-level complex fields; the base handles
  // blobs and memos, and only when WithBlob.
  virtual void CreateComplexFields(void* RecBuf, bool WithBlob);
  virtual void FreeComplexFields(void* RecBuf, bool WithBlob);
  virtual void CopyComplexFields(void* Source, void* Dest, bool WithBlob);
  virtual void SetToBegin();
  virtual void SetToEnd();
  virtual void GetBookmark(TBookmark& Bookmark);
  virtual void SetToBookmark(const TBookmark& Bookmark);
  virtual bool BookmarkValid(const TBookmark* Bookmark);
  // -1, 0 or 1; a missing bookmark sorts after any given one.
  virtual int CompareBookmarks(const TBookmark* B1, const TBookmark* B2);
  // Walks the records navigation shows from the first, fetching as it goes,
  // until Matches accepts one, handed the record in RecBuf; that one becomes
  // current. False when none does, the position then past the last record.
  // The base reads each record with GetNextRecord.
  virtual bool LocateFirst(const std::function<bool(void* RecBuf)>& Matches, void* RecBuf);
  virtual TUpdateStatus GetUpdateStatus(); // usUnmodified
  // After a read: BOF; else EOF; else the current record's number, update
  // status and bookmark. Every record read asks all of them at once; the base
  // asks GetBOF, GetEOF, GetRecordNo, GetUpdateStatus and GetBookmark in turn.
  virtual void GetCursorPlace(TCursorPlace& Place);
  virtual TUpdateAction GetUpdateResult(); // uaNone
  virtual void SetCacheRecBuf(void* NewBuf, void* OldBuf);
  virtual void ApplyUpdates();
  virtual void CommitUpdates();
  virtual void CancelUpdates();
  virtual void RestoreUpdates();
  virtual void RevertRecord();
  virtual void DoOnApplyRecord(TUpdateKind UpdateKind, TUpdateAction& Action);
  virtual void GetOldRecord(void* RecBuf);
  virtual void FilterUpdated();
  virtual std::uint32_t ReadBlob(int FieldNo, void* RecBuf, std::uint32_t Position, std::uint32_t Count,
                                 void* Dest);
  virtual void WriteBlob(int FieldNo, void* RecBuf, std::uint32_t Position, std::uint32_t Count,
                         const void* Source);
  virtual void TruncateBlob(int FieldNo, void* RecBuf, std::uint32_t Size);
  virtual std::uint32_t GetBlobSize(int FieldNo, void* RecBuf);

  // Called by PostRecord for each blob field whose edit it commits, with the
  // blob's rollback copy (its contents before the edit) and one reference to
  // it, which the callee takes over. A store that keeps the record as it was
  // before the edit (cached updates) puts the copy there; the base releases it.
  virtual void KeepBlobRollback(int FieldNo, TBlob* Rollback);

  // --- Fields and values ---

  int GetFieldCount() const { return Fields().Count(); }
  TFieldDescs& Fields() { return *FFields; }
  const TFieldDescs& Fields() const { return *FFields; }
  TFieldDesc* FindField(std::string_view Name) const { return FFields->FindField(Name); }
  TFieldDesc* FieldByName(std::string_view Name) const { return FFields->FieldByName(Name); }

  // Copies the value into Dest in the dataset's form (dates as milliseconds)
  // unless it is blank; a complex field hands out its object even when null.
  // A null Dest only tests for null. Every field read comes here: a value of
  // the record's own that is copied as it is takes the short way.
  void GetField(int FieldNo, void* RecBuf, void* Dest, bool& IsBlank) {
    const TFieldDesc& Field = *FieldDesc(FieldNo);
    if (Dest && !Field.HasParent() && Field.DataType != dtDate &&
        (Field.DataType != dtString || !Field.Fixed || !TrimFixedChar)) {
      IsBlank = NullInPlace(FieldNo, RecBuf);
      if (!IsBlank) {
        CopyBytes(Dest, static_cast<const char*>(RecBuf) + Field.Offset, Field.Size);
        return;
      }
    }
    GetFieldInGeneral(FieldNo, RecBuf, Dest, IsBlank);
  }
  void GetFieldInGeneral(int FieldNo, void* RecBuf, void* Dest, bool& IsBlank);
  // A null Source or an empty string sets the field null.
  void PutField(int FieldNo, void* RecBuf, const void* Source);
  // Attribute fields: through the object in the slot of their root field,
  // addressed by the attribute's path below it.
  void GetChildField(TFieldDesc* Field, void* RecBuf, void* Dest, bool& IsBlank);
  void PutChildField(TFieldDesc* Field, void* RecBuf, const void* Source);
  // Appends descriptors for the attributes of ObjectType below Parent,
  // expanding object attributes and array elements (at most 100 of them).
  void InitObjectFields(TObjectType* ObjectType, TFieldDesc* Parent);
  bool HasFields(TDataTypes TypeSet) const;
  // Both are asked for every record written. While the data is open its
  // descriptors do not change, so the answers are found once per open.
  bool HasBlobFields() { return FFieldKindsFixed ? FHasBlobFields : HasFields(GetBlobFieldTypes()); }
  bool HasComplexFields() { return FFieldKindsFixed ? FHasComplexFields : HasFields(GetComplexFieldTypes()); }

  // --- Records ---

  // RecordSize bytes, zeroed.
  void AllocRecBuf(void*& RecBuf);
  void FreeRecBuf(void* RecBuf);
  // Sets every field null (zeroing the buffer first when it has complex fields).
  void InitRecord(void* RecBuf);
  // Entering edit: the stored record gets its own copies of the edit buffer's
  // object values; blobs stay shared, in cached mode for the edit, so that their
  // first change keeps a rollback copy.
  void EditRecord(void* RecBuf);
  // Posting an edit: stores RecBuf through UpdateRecord, commits its blobs and
  // frees the copies EditRecord made.
  void PostRecord(void* RecBuf);
  // Ends the cached mode of the blobs of a newly stored record: an inserted
  // record has no earlier contents to go back to, and a copy left behind would
  // be taken for the contents before the record's next edit. Every post asks.
  void CommitBlobs(void* RecBuf) {
    if (HasBlobFields()) ForEachBlob(RecBuf, [](int, TBlob* Blob) { Blob->Commit(); });
  }
  // The TBlob of a blob or memo field, also when the field is null; raises
  // Exception "Field is not BLOB" for any other field.
  TBlob* GetBlob(int FieldNo, void* RecBuf);

  // --- State ---

  std::uint32_t RecordSize() const { return FRecordSize; }
  std::uint32_t DataSize() const { return FDataSize; }
  bool Active() const { return FActive; }
  bool Prepared() const { return FPrepared; }
  bool CachedUpdates() const { return FCachedUpdates; }
  // Switching off cancels the pending updates; switching on shows unmodified,
  // modified and inserted records.
  void SetCachedUpdates(bool Value);
  TUpdateRecordTypes UpdateRecordTypes() const { return FUpdateRecordTypes; }
  const std::string& FilterText() const { return FFilterText; }
  // While active the text is parsed at once; a text that does not parse raises
  // and leaves both the previous text and its filter in force.
  void SetFilterText(const std::string& Text);

  // Set by the owning dataset.
  std::function<void()> OnAppend;
  std::function<void()> OnDelete;
  std::function<void()> OnUpdate;
  std::function<void(TUpdateKind UpdateKind, TUpdateAction& Action)> OnApplyRecord;
  std::function<bool(void* RecBuf)> FilterFunc; // false hides the record

  bool AutoInitFields = true; // InitFields rebuilds the descriptors
  // Set by a driver whose fields can be described only after execution: Open
  // then builds them instead of Prepare.
  bool FieldsAtOpen = false;
  bool KeepPrepared = false;  // Close keeps a preparation that Open made
  bool TrimFixedChar = false; // fixed-length strings are read without trailing blanks

  // --- Filter expression (MemDataFilter.cpp) ---

  bool FilterCaseInsensitive = false;  // text comparisons ignore case
  bool FilterNoPartialCompare = false; // "=" compares whole values, no wildcards

  // True when a filter function is assigned or an expression is in force.
  bool IsFiltered() const { return FilterFunc != nullptr || FFilterExpression != nullptr; }
  void FreeFilter();
  // Evaluates Node for the record in FFilterRecBuf.
  bool Evaluate(TExpressionNode* Node);

protected:
  // Parses Text into a new expression and puts it in force only when the whole
  // text parses; an empty text removes the filter. On an error the previous
  // expression stays in force.
  void ParseFilter(const std::string& Text);
  // The filter's verdict on a record: makes RecBuf the examined record, then
  // asks FilterFunc and the expression; true when neither hides it.
  bool FilterAccepts(void* RecBuf);
  // The expression's verdict alone; true when there is none.
  bool ExpressionAccepts(void* RecBuf) {
    FFilterRecBuf = RecBuf;
    if (FFilterExpression == nullptr) return true;
    // Most filters are one comparison, asked of every record in turn.
    if (FFilterExpression->InPlaceField != nullptr) return CompareNumberInPlace(*FFilterExpression, RecBuf);
    return Evaluate(FFilterExpression);
  }
  bool HasFilterExpression() const { return FFilterExpression != nullptr; }
  // The expression when it is a single comparison to be compared in place, else
  // null; a pass over every record asks CompareNumberInPlace directly.
  const TExpressionNode* InPlaceExpression() const {
    return FFilterExpression != nullptr && FFilterExpression->InPlaceField != nullptr ? FFilterExpression
                                                                                      : nullptr;
  }
  // A comparison PlanInPlace marked, on RecBuf, compared in place as the
  // variant rules compare its operands.
  bool CompareNumberInPlace(const TExpressionNode& Node, void* RecBuf) {
    return NumbersHold(Node.InPlaceOp, InPlaceValue(Node, RecBuf), Node.InPlaceNumber);
  }
  // The field's value such a comparison compares: a null field as a NaN.
  double InPlaceValue(const TExpressionNode& Node, void* RecBuf) {
    const TFieldDesc& Field = *Node.InPlaceField;
    return NullInPlace(Field.FieldNo, RecBuf)
               ? std::numeric_limits<double>::quiet_NaN()
               : SlotNumber(static_cast<const char*>(RecBuf) + Field.Offset, Field.DataType);
  }
  // The generation of the expression in force with its comparison options: a
  // new text, a new option or FilterUpdated starts a new one, so that verdicts
  // kept from an earlier one are known to be stale. Never 0.
  std::uint16_t FilterGeneration() {
    if (FilterCaseInsensitive != FGenerationCaseInsensitive ||
        FilterNoPartialCompare != FGenerationNoPartialCompare)
      NewFilterGeneration();
    return FFilterGeneration;
  }
  void NewFilterGeneration();
  // Called when the generation count wraps around: a store that keeps
  // verdicts forgets them all, since a kept stamp could now match again.
  virtual void ForgetFilterVerdicts() {}

  void* FFilterRecBuf = nullptr; // the record the filter is examining

private:
  TExpressionNode* AllocNode(TExpressionNodeType NodeType, TExpressionNode* Left = nullptr,
                             TExpressionNode* Right = nullptr);
  void NextLexem();
  TExpressionNode* Expression();
  TExpressionNode* Condition();
  TExpressionNode* Operand();
  // The value of a node that is neither AND, OR nor NOT.
  bool EvaluateCondition(const TExpressionNode* Node);
  // Marks a comparison of a field of a number type with a number constant to
  // be compared in place (InPlaceField, InPlaceOp).
  void PlanInPlace(TExpressionNode* Node);
  // A comparison through the operands' variants, by the variant rules: the
  // general case, kept apart from the quick ones above.
  bool CompareValues(const TExpressionNode* Node);

  std::unique_ptr<TBoolParser> FParser; // only while parsing
  int FCode = 0;                        // the lexeme read ahead
  std::string FLexem;
  TExpressionNode* FFilterExpression = nullptr; // root of the expression in force
  TExpressionNode* FFilterNodes = nullptr;      // all its nodes, newest first
  std::uint16_t FFilterGeneration = 1;
  bool FGenerationCaseInsensitive = false; // the options of the generation
  bool FGenerationNoPartialCompare = false;

  // --- End of the filter expression ---

protected:
  TFieldDesc* FieldDesc(int FieldNo) const { return FFields->Items(FieldNo - 1); } // asserts the range
  // Calls Action for every blob or memo field of RecBuf (attribute fields
  // excepted) whose slot holds a blob.
  void ForEachBlob(void* RecBuf, const std::function<void(int FieldNo, TBlob* Blob)>& Action);

  std::uint32_t FRecordSize = 0;
  std::uint32_t FDataSize = 0;
  bool FCachedUpdates = false;
  TUpdateRecordTypes FUpdateRecordTypes = rtUnmodified | rtModified | rtInserted;
  std::int32_t FRecNoOffset = 0;
  std::int32_t FRecordCount = 0;
  bool FBOF = true;
  bool FEOF = true;
  bool FActive = false;
  bool FPrepared = false;
  bool FPreparedByOpen = false;
  std::string FFilterText;
  std::unique_ptr<TFieldDescs> FFields;
  // True while the null indicators are TData's: one flag byte per field after
  // the values, which GetNull and SetNull read and write. A store that keeps
  // them otherwise, with its own GetNull and SetNull, clears it when made; new
  // records and the filter then ask GetNull and SetNull for every field.
  bool FOwnNullFlags = true;
  // True while a date field holds a TDateTime, as GetDateFromBuf and
  // PutDateToBuf here read and write it. A store with its own form of dates
  // and its own overrides of both clears it when made.
  bool FOwnDates = true;

private:
  // Finds the kinds of field for the data being opened, before its driver's
  // open starts anything: a fetch that runs on a thread of its own then only
  // reads them. Close and InitFields, and an open that fails, let them go.
  void FixFieldKinds() {
    FHasBlobFields = HasFields(GetBlobFieldTypes());
    FHasComplexFields = HasFields(GetComplexFieldTypes());
    FHasAttributeFields = false;
    for (int i = 0; i < GetFieldCount(); ++i)
      FHasAttributeFields = FHasAttributeFields || FFields->Items(i)->HasParent();
    FFieldKindsFixed = true;
  }

  // SetNull with false for a field of the record's own (no attribute): the
  // null flag itself when the flags are TData's.
  void SetNotNullInPlace(int FieldNo, void* RecBuf) {
    if (FOwnNullFlags)
      static_cast<char*>(RecBuf)[FDataSize + FieldNo - 1] = 0;
    else
      SetNull(FieldNo, RecBuf, false);
  }

  bool FFieldKindsFixed = false;
  bool FHasBlobFields = false;
  bool FHasComplexFields = false;
  bool FHasAttributeFields = false; // found with the other kinds
};

// A record buffer of a record source, freed with its holder.
class TRecBuf {
public:
  explicit TRecBuf(TData& Data) : FData(Data) { Data.AllocRecBuf(FRecBuf); }
  ~TRecBuf() { FData.FreeRecBuf(FRecBuf); }
  TRecBuf(const TRecBuf&) = delete;
  TRecBuf& operator=(const TRecBuf&) = delete;

  void* Get() const { return FRecBuf; }
  char* Bytes() const { return static_cast<char*>(FRecBuf); }

private:
  TData& FData;
  void* FRecBuf = nullptr;
};

struct TBlockHeader;

struct TItemHeader {
  TBlockHeader* Block;        // the block holding the item
  TItemHeader* Prev;          // record list while in use, free list while free
  TItemHeader* Next;          // likewise
  TItemHeader* Rollback;      // the record before its first cached change, or null
  TUpdateStatus UpdateStatus; // what happened to the record in cached mode
  TUpdateAction UpdateResult; // the answer of its last apply, uaNone when not applied
  std::uint16_t FilterStamp;  // the filter generation of FilterVerdict; 0 when none, and after any write
  std::int32_t Order;         // record number - RecNoOffset; stale while the item is hidden
  std::uint8_t Flag;          // ItemFree or ItemInUse
  std::uint8_t FilterVerdict; // the filter expression's answer on the record, valid for FilterStamp
  std::uint32_t Stamp;        // fresh at every allocation: tells a reused item from its earlier use
};

struct TBlockHeader {
  std::uint32_t ItemCount; // items in the block
  std::uint32_t UsedItems; // items of the block now in use
  TBlockHeader* Prev;      // null for the first block
  TBlockHeader* Next;      // null for the last block
  std::uint8_t Flag;       // BlockValid
};

static_assert(sizeof(TItemHeader) == 48 && offsetof(TItemHeader, Rollback) == 24 &&
                  offsetof(TItemHeader, UpdateStatus) == 32 && offsetof(TItemHeader, UpdateResult) == 33 &&
                  offsetof(TItemHeader, FilterStamp) == 34 && offsetof(TItemHeader, Order) == 36 &&
                  offsetof(TItemHeader, Flag) == 40 && offsetof(TItemHeader, FilterVerdict) == 41 &&
                  offsetof(TItemHeader, Stamp) == 44,
              "the Oracle layer reads items directly; keep the layout in the table above");
static_assert(sizeof(TBlockHeader) == 32 && offsetof(TBlockHeader, Prev) == 8 &&
                  offsetof(TBlockHeader, Flag) == 24,
              "keep the block layout in the table above");

constexpr std::uint8_t ItemUnused = 0x00; // in a block fresh from AllocBlock
constexpr std::uint8_t ItemFree = 0xDD;
constexpr std::uint8_t ItemInUse = 0xEE;
constexpr std::uint8_t BlockValid = 0xDD;

// Bytes from one item to the next: the header, the record, and padding that
// keeps every item header 8-byte aligned.
constexpr std::size_t ItemSize(std::uint32_t RecordSize) {
  return sizeof(TItemHeader) + ((std::size_t{RecordSize} + 7) & ~std::size_t{7});
}

constexpr std::size_t BlockSize(std::uint32_t ItemCount, std::uint32_t RecordSize) {
  return sizeof(TBlockHeader) + ItemCount * ItemSize(RecordSize);
}

// Item Index (0-based) of a block.
inline TItemHeader* BlockItem(TBlockHeader* Block, std::uint32_t Index, std::uint32_t RecordSize) {
  return reinterpret_cast<TItemHeader*>(reinterpret_cast<char*>(Block) + sizeof(TBlockHeader) +
                                        Index * ItemSize(RecordSize));
}

// The record buffer of an item.
inline char* ItemRecord(TItemHeader* Item) {
  return reinterpret_cast<char*>(Item) + sizeof(TItemHeader);
}
inline const char* ItemRecord(const TItemHeader* Item) {
  return reinterpret_cast<const char*>(Item) + sizeof(TItemHeader);
}

// Hands out items of RecordSize-byte records from blocks of DefaultItemCount
// items. Every failed guard test is an assertion: it means an item was freed
// twice, or memory around the items was overwritten.
class TBlockManager {
public:
  TBlockManager() = default;
  ~TBlockManager() { FreeAllBlocks(); }

  TBlockManager(const TBlockManager&) = delete;
  TBlockManager& operator=(const TBlockManager&) = delete;

  // Allocates and links a block whose items are not yet on the free list.
  void AllocBlock(TBlockHeader*& Block, std::uint32_t ItemCount);
  // Puts every item of a block into use at once, each with the header AllocItem
  // gives it and a fresh stamp; a driver fetches a whole block of records into
  // them. A block taken again keeps nothing of its earlier use: its items on
  // the free list leave it, and the caller has unlinked the others from its
  // record list. Items the fetch does not fill go back with FreeItem.
  void UseBlockItems(TBlockHeader* Block);
  void FreeBlock(TBlockHeader* Block);
  void FreeAllBlocks();
  // Allocates a block of DefaultItemCount items and puts them on the free list.
  void AddFreeBlock();
  void AllocItem(TItemHeader*& Item);
  // Gives the item back and sets Item to null; the block goes with its last item.
  void FreeItem(TItemHeader*& Item);
  // Drops the free list without freeing its blocks, which FreeAllBlocks still
  // frees; used when the items of the list are forgotten all at once.
  void ForgetFreeItems() { FFirstFree = nullptr; }

  // Writing a record into an item drops the filter verdict kept in it.
  void PutRecord(TItemHeader* Item, const void* RecBuf) const;
  void GetRecord(const TItemHeader* Item, void* RecBuf) const {
    CopyBytes(RecBuf, ItemRecord(Item), FRecordSize);
  }
  static char* GetRecordPtr(TItemHeader* Item) { return ItemRecord(Item); }
  void CopyRecord(const TItemHeader* Source, TItemHeader* Dest) const;

  // True when Item is the address of an item of a live block, in use, and
  // allocated with Stamp. Reads nothing at Item before the address is known to
  // lie in a block, so a stale pointer can be tested safely.
  bool IsLiveItem(const TItemHeader* Item, std::uint32_t Stamp) const;

  std::uint32_t RecordSize() const { return FRecordSize; }
  // Only while no block is allocated: the item size of live blocks cannot change.
  void SetRecordSize(std::uint32_t Value);
  TBlockHeader* FirstBlock() const { return FFirstBlock; }
  TItemHeader* FirstFree() const { return FFirstFree; }

  std::uint32_t DefaultItemCount = 10;

private:
  void UnlinkFree(TItemHeader* Item);
  // The header of an item just taken into use.
  void InitItemInUse(TItemHeader* Item, TBlockHeader* Block);

  TItemHeader* FFirstFree = nullptr;
  TBlockHeader* FFirstBlock = nullptr;
  std::uint32_t FRecordSize = 0;
  std::uint32_t FLastStamp = 0;
  // Addresses of the live blocks, so that IsLiveItem finds the block of an
  // address without walking the block list.
  std::set<const char*, std::less<>> FLiveBlocks;
};

// A node of the update list: the records changed in cached mode, in the order
// of their first change.
struct TUpdateNode {
  TItemHeader* Item;
  TUpdateNode* Next;
};

// How ReorderItems renumbers: after an insert, after a delete (both around the
// item given), or the whole list.
enum TReorderMode { rmInsert = 0, rmDelete = 1, rmAll = 2 };

// The in-memory record store. Navigation shows only the records OmitRecord
// lets through (cached-update status, filter function, filter expression);
// RecordCount counts exactly those, and only they carry record numbers.
//
// In cached mode the rollback item of a changed record holds its own
// reference to every complex value (blob or object) it names, so that
// reverting restores contents as well as pointers: a blob edited by a post
// hands its rollback copy over through KeepBlobRollback.
class TMemData : public TData {
public:
  TMemData();
  ~TMemData() override;

  void InternalOpen() override;
  void InitData() override;
  void FreeData() override;
  bool GetEOF() override;
  bool GetBOF() override;
  std::int32_t GetRecordCount() override;
  std::int32_t GetRecordNo() override;
  void SetRecordNo(std::int32_t Value) override;
  bool GetUpdatesPending() override;
  void SetUpdateRecordTypes(TUpdateRecordTypes Value) override;
  void GetRecord(void* RecBuf) override;
  // Moving past the last item fetches the records still to come.
  void GetNextRecord(void* RecBuf) override;
  void GetPriorRecord(void* RecBuf) override;
  void PutRecord(void* RecBuf) override;
  void AppendRecord(void* RecBuf) override;
  // A failing (false) DoOnAppend, or anything that raises on the way (the
  // write, a filter looking at the new record), leaves the list as it was.
  void InsertRecord(void* RecBuf) override;
  // An update that raises leaves the record, its cached status and the list as
  // they were.
  void UpdateRecord(void* RecBuf) override;
  void DeleteRecord() override;
  void SetToBegin() override;
  void SetToEnd() override;
  // Walks the items themselves. When GetRecord turns out to copy the item,
  // Matches is handed the items' own records and only the record found is
  // copied; a store that overrides GetRecord and still calls this class's
  // adds nothing the values need, or overrides this too.
  bool LocateFirst(const std::function<bool(void* RecBuf)>& Matches, void* RecBuf) override;
  void GetBookmark(TBookmark& Bookmark) override;
  // On a current item, answered from the item; without one, as the base does.
  void GetCursorPlace(TCursorPlace& Place) override;
  // Goes to the bookmark's item while it is still the same record; otherwise
  // to the bookmark's record number.
  void SetToBookmark(const TBookmark& Bookmark) override;
  bool BookmarkValid(const TBookmark* Bookmark) override;
  int CompareBookmarks(const TBookmark* B1, const TBookmark* B2) override;
  TUpdateStatus GetUpdateStatus() override;
  TUpdateAction GetUpdateResult() override;
  void SetCacheRecBuf(void* NewBuf, void* OldBuf) override;
  // Offers every record of the update list not yet applied to DoOnApplyRecord
  // through the buffers of SetCacheRecBuf. The answer is kept as the record's
  // update result: applied and skip go on with the next record, retry offers
  // the same one again, fail raises EDatabaseError "Applying cached updates
  // failed" and abort the silent abort, both ending the walk.
  void ApplyUpdates() override;
  void CommitUpdates() override;
  void CancelUpdates() override;
  void RestoreUpdates() override;
  void RevertRecord() override;
  void GetOldRecord(void* RecBuf) override;
  void FilterUpdated() override;
  void KeepBlobRollback(int FieldNo, TBlob* Rollback) override;

  // Adds records at the end of the list; true when it added any. Drivers that
  // fetch on demand override it; the base has nothing to fetch.
  virtual bool Fetch();

  std::int32_t RefreshIteration() const { return FRefreshIteration; }

  // Bytes of the item blocks now allocated (item and block headers, null
  // indicators and padding; not what malloc adds to each block): the memory
  // the records take.
  std::size_t BlockBytes() const;

protected:
  // Link a new item, before the current one or after the last, and return it;
  // neither makes it current.
  TItemHeader* InsertItem();
  TItemHeader* AppendItem();
  // Links an item in use that is in no list after the last item; its Order is
  // the caller's.
  void LinkItemLast(TItemHeader* Item);
  // Links a fetched item after the last and, when it is visible, counts it
  // and gives it the next record number.
  void LinkFetched(TItemHeader* Item);
  // Takes a record with a cached change out of the list but keeps it, with
  // its values, for the update list that names it: it goes once no update node
  // names it any more (committed, cancelled or reverted), or with FreeData.
  void KeepOutOfList(TItemHeader* Item);
  // Unlinks the item, moves the current item off it, frees it and its rollback item.
  void DeleteItem(TItemHeader* Item);
  // Renumbers the visible items after Item was inserted or shown (rmInsert),
  // or after Item took a deleted item's place or was hidden (rmDelete): only
  // the half of the list nearer to its end. rmAll numbers and counts them all.
  void ReorderItems(TItemHeader* Item, TReorderMode Mode);
  // True when navigation skips the item. The expression's verdict is kept in
  // the item; the filter function is asked every time.
  bool OmitRecord(TItemHeader* Item) {
    if (!Item) return true;
    if (FCachedUpdates && (FUpdateRecordTypes & UpdateRecordType(Item->UpdateStatus)) == 0) return true;
    if (FilterFunc) return HiddenByFilter(Item);
    return !KeptExpressionVerdict(Item, nullptr);
  }
  // The record the filter examines for the item: the item's own. A store
  // whose items do not hold the values makes one.
  virtual void* FilterRecord(TItemHeader* Item);
  // Copies the record of the current item, which navigation shows, into
  // RecBuf. A store whose items do not hold the values makes it here.
  virtual void ReadCurrent(void* RecBuf);
  // Deletes the current record outside cached mode.
  void RemoveRecord();
  // Undoes every cached change of the item; an inserted item is deleted.
  void RevertItem(TItemHeader* Item);
  void AddUpdateNode(TUpdateNode* Node);

  TUpdateNode* FFirstUpdate = nullptr;
  TUpdateNode* FLastUpdate = nullptr;
  std::int32_t FRefreshIteration = 0;
  TItemHeader* FFirstItem = nullptr;
  TItemHeader* FLastItem = nullptr;
  TItemHeader* FCurrentItem = nullptr;
  std::unique_ptr<TBlockManager> FBlockManager;

private:
  // True when the filter function or the expression hides the item.
  bool HiddenByFilter(TItemHeader* Item);
  // True when nothing but an expression compared in place decides which items
  // are visible.
  bool FilterByExpressionAlone() const { return !FCachedUpdates && !FilterFunc && InPlaceExpression(); }
  // Numbers the visible items from 1 in list order and returns their count.
  std::int32_t NumberVisible();
  std::int32_t NumberJudgingInPlace();
  template <class THolds> std::int32_t NumberJudging(const TExpressionNode& Expression, THolds Holds);
  template <class TSlot, class THolds>
  std::int32_t NumberJudgingSlots(const TExpressionNode& Expression, THolds Holds);
  // Keeps Judge's verdict in every item whose verdict is stale and numbers the visible ones.
  template <class TJudge> std::int32_t NumberJudgingItems(TJudge Judge);
  // The expression's verdict on the item, evaluated at most once per filter
  // generation; RecBuf is the item's filter record when already made, or null.
  // A walk past hidden records mostly finds the verdict kept.
  bool KeptExpressionVerdict(TItemHeader* Item, void* RecBuf) {
    return !HasFilterExpression() || VerdictIn(FilterGeneration(), Item, RecBuf);
  }
  // The verdict kept in the item for Generation, or a new one when it is stale.
  bool VerdictIn(std::uint16_t Generation, TItemHeader* Item, void* RecBuf) {
    if (Item->FilterStamp == Generation) return Item->FilterVerdict != 0;
    return NewExpressionVerdict(Item, RecBuf, Generation);
  }
  // Evaluates the expression on the item and keeps the verdict for Generation.
  bool NewExpressionVerdict(TItemHeader* Item, void* RecBuf, std::uint16_t Generation);
  void ForgetFilterVerdicts() override;
  void SetCurrent(TItemHeader* Item);
  TItemHeader* VisibleFrom(TItemHeader* Item, bool Forward);
  // As VisibleFrom forward, fetching whenever the walk runs off the last item.
  TItemHeader* VisibleFetching(TItemHeader* Item);
  // VisibleFetching from the item after Item, whose own next item is asked for
  // here when it is visible: a walk over every record mostly takes that step.
  TItemHeader* NextVisibleFetching(TItemHeader* Item, std::size_t Stride);
  // Recounts and renumbers after a change that may have shown or hidden Item.
  void VisibilityChanged(TItemHeader* Item, bool WasVisible);
  void UnlinkUpdateNode(TUpdateNode* Node, TUpdateNode* Prev);
  // Removes and frees the item's node; false when the item has none.
  bool RemoveUpdateNode(TItemHeader* Item);
  void FreeUpdateNodes();
  // The rollback item holds references of its own to the complex values it names.
  void MakeRollback(TItemHeader* Item);
  void FreeRollback(TItemHeader* Item);
  void RestoreFromRollback(TItemHeader* Item);
  void HoldComplexValues(TItemHeader* Item, bool Hold);
  // Forgets a kept-out item; true when the item was one.
  bool Unkeep(TItemHeader* Item) { return FKeptItems.erase(Item) > 0; }
  // Frees the values of an item and of its rollback item; the item itself goes
  // with its block.
  void FreeItemValues(TItemHeader* Item);

  // Records out of the list that only the update list still names.
  std::set<TItemHeader*> FKeptItems;
  bool FItemCopied = false; // set by GetRecord when it copies the current item
  void* FNewCacheRecBuf = nullptr;
  void* FOldCacheRecBuf = nullptr;
};
