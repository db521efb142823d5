// TOCIRecordSet: fetching blocks of rows into the record store's items, or
// one row at a time, and completing the fetched records' values.

#include "dataaccess/oracle/OraClassesRecordSet.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraObjectsValues.h"
#include "framework/base/Exceptions.h"

#include <cstring>
#include <exception>
#include <vector>

namespace {

// The size of a handle or locator pointer in the side buffer.
constexpr std::uint32_t HandleSlotSize = sizeof(void*);

template <class T> T* Slot(void* RecBuf, const TFieldDesc& Field) {
  return static_cast<T*>(ReadSlot<TSharedObject*>(static_cast<char*>(RecBuf) + Field.Offset));
}

void WritePointer(void* At, const void* Value) {
  std::memcpy(At, &Value, sizeof Value);
}

bool IsFile(std::uint16_t DataType) {
  return DataType == dtBFile || DataType == dtCFile;
}

} // namespace

// The whole fetch, the release of AutoClose included, is one step for a
// worker and the main thread.
bool TOCIRecordSet::Fetch() {
  TOCICommand::TExecLockScope Lock(*FOCICommand);
  const std::uint8_t State = FOCICommand->GetCursorState();
  if (State == csInactive || State == csFetched) return false;
  const bool Notify = State != csFetchingAll && FOnFetch;
  if (Notify) FOnFetch(true);
  const bool Result = FPieceFetch || OCIRowByRow ? FetchRow() : FetchBlock();
  if (Notify) FOnFetch(false);
  if (FOCICommand->GetCursorState() == csFetched && FAutoClose) {
    // The main thread reads whether the record set is prepared without the
    // execution lock: a worker leaves the release to its completion.
    if (OnWorker())
      FAutoClosePending = true;
    else
      ReleaseStatement();
  }
  return Result;
}

void TOCIRecordSet::ReleaseStatement() {
  InternalUnPrepare();
  FPrepared = false;
}

void TOCIRecordSet::FetchAllRows(bool Pulse) {
  {
    TOCICommand::TExecLockScope Lock(*FOCICommand);
    const std::uint8_t State = FOCICommand->GetCursorState();
    if (State >= csFetchingAll || State == csInactive) return;
    FOCICommand->SetCursorState(csFetchingAll);
  }
  // A waiting GetEOF may look again. Outside the lock, the main thread's
  // reads get their turn between fetches. A stopped worker ends at the next
  // turn: every break that stops it may come between two fetches.
  while (!WorkerStopRequested() && Fetch())
    if (Pulse) FEvent.PulseEvent();
}

// --- The side buffer -----------------------------------------------------------------------

void TOCIRecordSet::AllocFetchBuffer() {
  if (FFetchBuffer) return;
  FSideFields.clear();
  std::uint32_t RowSize = 0;
  const TDataTypes Complex = GetComplexFieldTypes();
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc* Field = Fields()[i];
    if (Field->HasParent() || !Complex.Contains(Field->DataType)) continue;
    FSideFields.push_back({Field, RowSize});
    RowSize += IsLongString(*Field)
                   ? (Field->Length + 1u + HandleSlotSize - 1) / HandleSlotSize * HandleSlotSize
                   : HandleSlotSize;
  }
  FFetchBufferRowSize = RowSize;
  if (RowSize > 0) FFetchBuffer = std::make_unique<char[]>(std::size_t{RowSize} * FFetchRows);
}

void TOCIRecordSet::FreeFetchBuffer() {
  FFetchBuffer.reset();
  FSideFields.clear();
  FFetchBufferRowSize = 0;
}

// --- Blocks --------------------------------------------------------------------------------

void TOCIRecordSet::FreeItemWithValues(TItemHeader* Item) {
  if (HasComplexFields()) FreeComplexFields(ItemRecord(Item), true);
  FBlockManager->FreeItem(Item);
}

// A record with a cached change stays in use, out of the list, for the
// update list that names it: applying, committing or cancelling the change
// still reaches it, and frees it once no update names it.
void TOCIRecordSet::ReleaseList() {
  while (FFirstItem) {
    TItemHeader* Item = FFirstItem;
    if (Item->UpdateStatus != usUnmodified) {
      KeepOutOfList(Item);
      continue;
    }
    if (HasComplexFields()) FreeComplexFields(ItemRecord(Item), true);
    DeleteItem(Item);
  }
}

// The block the last fetch filled can take the next one only while the list
// is that block alone, its defines and side buffer still in place, and no
// cached change refers to its items.
TBlockHeader* TOCIRecordSet::TakeBackUniDirectionalBlock() {
  if (!FFirstItem) return nullptr;
  TBlockHeader* Block = FFirstItem->Block;
  bool Reusable = !FCachedUpdates && Block->ItemCount == static_cast<std::uint32_t>(FFetchRows) &&
                  (FFetchBuffer || !HasComplexFields());
  for (TItemHeader* Item = FFirstItem; Reusable && Item; Item = Item->Next)
    Reusable = Item->Block == Block;
  if (!Reusable) {
    ReleaseList();
    return nullptr;
  }
  if (HasComplexFields())
    for (TItemHeader* Item = FFirstItem; Item; Item = Item->Next)
      FreeComplexFields(ItemRecord(Item), true);
  FFirstItem = nullptr;
  FLastItem = nullptr;
  FCurrentItem = nullptr;
  return Block;
}

void TOCIRecordSet::PrepareBlock(TBlockHeader* Block) {
  const std::size_t Records = Block->ItemCount;
  for (std::uint32_t r = 0; r < Records; ++r) {
    char* Record = ItemRecord(BlockItem(Block, r, FRecordSize));
    CreateComplexFields(Record, true);
    char* SideRow = FFetchBuffer.get() + std::size_t{r} * FFetchBufferRowSize;
    for (const TSideField& Side : FSideFields) {
      const TFieldDesc& Field = *Side.Field;
      char* At = SideRow + Side.Offset;
      switch (Field.DataType) {
      case dtMemo:
      case dtBlob:
        *At = '\0';
        break;
      case dtObject:
      case dtArray:
      case dtTable:
        WritePointer(At, Slot<TOraObject>(Record, Field)->Instance());
        break;
      case dtReference:
        WritePointer(At, Slot<TOraRef>(Record, Field)->GetOCIRef());
        break;
      case dtCursor: {
        auto* Cursor = Slot<TOraCursor>(Record, Field);
        Cursor->SetState(csExecuted);
        WritePointer(At, Cursor->GetOCIStmt());
        break;
      }
      default:
        WritePointer(At, Slot<TOraLob>(Record, Field)->GetOCILobLocator());
        break;
      }
    }
  }
}

void TOCIRecordSet::DefineBlock(TBlockHeader* Block) {
  const auto Stride = static_cast<ub4>(ItemSize(FRecordSize));
  char* const Record = ItemRecord(BlockItem(Block, 0, FRecordSize));
  const TDataTypes Complex = GetComplexFieldTypes();
  TBusyScope Busy(Connection());
  std::size_t Side = 0;
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc& Field = *Fields()[i];
    if (Field.HasParent()) continue;
    void* Value = Record + Field.Offset;
    ub4 ValueSkip = Stride;
    if (Complex.Contains(Field.DataType)) {
      Value = FFetchBuffer.get() + FSideFields[Side++].Offset;
      ValueSkip = FFetchBufferRowSize;
    }
    if (IsLong(Field)) {
      FOCICommand->DefineDynamic(Field, this, DefineCallback);
      continue;
    }
    sb2* Indicator = ObjectDataTypes.Contains(Field.DataType) ? nullptr : IndicatorPtr(Record, Field);
    FOCICommand->DefineArray(Field, Value, Indicator, ValueSkip, Stride);
  }
}

void TOCIRecordSet::ReadSideBuffer(TBlockHeader* Block, int Rows) {
  for (int r = 0; r < Rows; ++r) {
    char* Record = ItemRecord(BlockItem(Block, static_cast<std::uint32_t>(r), FRecordSize));
    const char* SideRow = FFetchBuffer.get() + std::size_t(r) * FFetchBufferRowSize;
    for (const TSideField& Side : FSideFields) {
      const TFieldDesc& Field = *Side.Field;
      const char* At = SideRow + Side.Offset;
      if (IsLongString(Field)) {
        const auto Length = static_cast<std::uint32_t>(strnlen(At, Field.Length + 1u));
        if (Length == 0) continue;
        auto* Blob = Slot<TBlob>(Record, Field);
        TPieceHeader* Piece;
        Blob->AllocPiece(Piece, Length);
        std::memcpy(PieceData(Piece), At, Length);
        Piece->Used = Length;
        Blob->AppendPiece(Piece);
      } else if (Field.DataType == dtReference) {
        Slot<TOraRef>(Record, Field)->SetOCIRef(ReadSlot<OCIRef*>(At));
      }
    }
  }
}

void TOCIRecordSet::CompleteRecord(TItemHeader* Item, bool OneRow) {
  char* Record = ItemRecord(Item);
  const TDataTypes Complex = GetComplexFieldTypes();
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc& Field = *Fields()[i];
    if (Field.HasParent() || !Complex.Contains(Field.DataType)) continue;
    switch (Field.DataType) {
    case dtBlob:
    case dtMemo:
      if (IsLong(Field)) Slot<TBlob>(Record, Field)->Compress();
      break;
    case dtReference: {
      auto* Ref = Slot<TOraRef>(Record, Field);
      if (!Ref->RefIsNull()) Ref->ReadObject();
      SetNull(Field.FieldNo, Record, Ref->RefIsNull());
      break;
    }
    case dtObject:
    case dtArray:
    case dtTable:
      SetNull(Field.FieldNo, Record, Slot<TOraObject>(Record, Field)->GetIsNull());
      break;
    case dtOraBlob:
    case dtOraClob:
    case dtBFile:
    case dtCFile: {
      auto* Lob = Slot<TOraLob>(Record, Field);
      Lob->SetNeedRead(true);
      if (FDeferredLobRead) break;
      // A file's CheckValue opens, reads and closes it when it exists.
      if (IsFile(Field.DataType))
        Lob->CheckValue();
      else
        Lob->ReadLob();
      if (!OneRow && !IsFile(Field.DataType) && Lob->GetSize() == 0) SetNull(Field.FieldNo, Record, true);
      break;
    }
    default:
      break;
    }
  }
}

void TOCIRecordSet::ReleaseBlockItems(TBlockHeader* Block, std::uint32_t First, std::uint32_t Count) {
  // The block goes with its last item, so its address is not read once that
  // has gone.
  std::vector<TItemHeader*> Items;
  Items.reserve(Count - First);
  for (std::uint32_t i = First; i < Count; ++i)
    Items.push_back(BlockItem(Block, i, FRecordSize));
  for (TItemHeader* Item : Items)
    FreeItemWithValues(Item);
}

// None of the block's items is linked: the block goes whole.
void TOCIRecordSet::GiveBlockBack(TBlockHeader* Block) {
  if (HasComplexFields())
    for (std::uint32_t r = 0; r < Block->ItemCount; ++r)
      FreeComplexFields(ItemRecord(BlockItem(Block, r, FRecordSize)), true);
  FBlockManager->FreeBlock(Block);
}

void TOCIRecordSet::CancelAfterFailure() noexcept {
  try {
    FOCICommand->Cancel();
  } catch (...) {
    // The failure that ended the fetch is the one to report.
  }
}

bool TOCIRecordSet::FetchBlock() {
  TOCICommand& Command = *FOCICommand;
  if (Command.GetCursorState() < csBound) return false;
  const bool Complex = HasComplexFields();
  TBlockHeader* Block = FUniDirectional ? TakeBackUniDirectionalBlock() : nullptr;
  const bool NewBlock = Block == nullptr;
  if (NewBlock) FBlockManager->AllocBlock(Block, static_cast<std::uint32_t>(FFetchRows));
  FBlockManager->UseBlockItems(Block);
  const std::uint32_t Count = Block->ItemCount;
  // Slots not filled yet read as empty when a failure gives the items back;
  // object columns have no indicator of the client's in the record.
  if (Complex)
    for (std::uint32_t r = 0; r < Count; ++r)
      std::memset(ItemRecord(BlockItem(Block, r, FRecordSize)), 0, FRecordSize);

  const std::int32_t CountBefore = Command.FetchedRows();
  int Rows = 0;
  std::exception_ptr FetchError;
  try {
    if (Complex) {
      AllocFetchBuffer();
      PrepareBlock(Block);
    }
    if (NewBlock) DefineBlock(Block);
    FFetchItem = BlockItem(Block, 0, FRecordSize);
    Rows = Command.Fetch(FFetchRows);
  } catch (...) {
    // A fetch that failed on a row still brought the rows before it, and the
    // command counted them: they are linked as any fetched rows, and the
    // failure reaches the caller after that. The cursor goes on after them.
    Rows = Command.FetchedRows() - CountBefore;
    if (Rows <= 0) {
      GiveBlockBack(Block);
      throw;
    }
    FetchError = std::current_exception();
  }
  if (Rows <= 0) {
    GiveBlockBack(Block);
    if (Complex) FreeFetchBuffer();
    return false;
  }

  const auto Fetched = static_cast<std::uint32_t>(Rows);
  std::uint32_t Linked = 0;
  try {
    if (Complex) ReadSideBuffer(Block, Rows);
    for (; Linked < Fetched; ++Linked) {
      TItemHeader* Item = BlockItem(Block, Linked, FRecordSize);
      if (Complex) CompleteRecord(Item, false);
      LinkFetched(Item);
    }
  } catch (...) {
    ReleaseBlockItems(Block, Linked, Count);
    CancelAfterFailure();
    // The fetch's own failure came first.
    if (FetchError) std::rethrow_exception(FetchError);
    throw;
  }
  if (Fetched < Count) ReleaseBlockItems(Block, Fetched, Count);
  if (FetchError) std::rethrow_exception(FetchError);
  return true;
}

bool TOCIRecordSet::IsLong(const TFieldDesc& Field) const {
  return (Field.DataType == dtBlob || Field.DataType == dtMemo) && !IsLongString(Field);
}

// --- One row -------------------------------------------------------------------------------

void TOCIRecordSet::DefineRow(TItemHeader* Item) {
  char* Record = ItemRecord(Item);
  TBusyScope Busy(Connection());
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc& Field = *Fields()[i];
    if (Field.HasParent()) continue;
    void* Value = Record + Field.Offset;
    if (IsLong(Field) && FOCICommand->OCICallStyle() == OCI73) {
      FOCICommand->DefineDynamic(Field, Value, IndicatorPtr(Record, Field));
      continue;
    }
    if (IsLong(Field)) {
      FOCICommand->DefineDynamic(Field, this, DefineCallback);
      continue;
    }
    switch (Field.DataType) {
    case dtBlob:
    case dtMemo: {
      auto* Blob = Slot<TBlob>(Record, Field);
      TPieceHeader* Piece;
      Blob->AllocPiece(Piece, Field.Length + 1u);
      Blob->AppendPiece(Piece);
      *PieceData(Piece) = '\0';
      Value = PieceData(Piece);
      break;
    }
    case dtObject:
    case dtArray:
    case dtTable:
      Value = Slot<TOraObject>(Record, Field)->InstancePtr();
      break;
    case dtReference:
      Value = Slot<TOraRef>(Record, Field)->OCIRefPtr();
      break;
    case dtCursor: {
      auto* Cursor = Slot<TOraCursor>(Record, Field);
      Cursor->SetState(csExecuted);
      Value = Cursor->GetOCIStmtPtr();
      break;
    }
    case dtOraBlob:
    case dtOraClob:
    case dtBFile:
    case dtCFile:
      Value = Slot<TOraLob>(Record, Field)->GetOCILobLocatorPtr();
      break;
    default:
      break;
    }
    FOCICommand->Define(Field, Value, IndicatorPtr(Record, Field));
  }
}

sword TOCIRecordSet::FetchPieces(char* Record, sword Status) {
  TOCICommand& Command = *FOCICommand;
  for (int i = 0; i < GetFieldCount() && Command.WantsPiece(Status); ++i) {
    TFieldDesc& Field = *Fields()[i];
    if (Field.HasParent() || !IsLong(Field)) continue;
    TOCICommand::TPieceRequest Request = Command.AskedPiece();
    QV_ASSERT(Request.Piece == OCI_FIRST_PIECE || Request.Piece == OCI_ONE_PIECE, "OraClasses");
    Status = Command.ReceivePieces(*Slot<TBlob>(Record, Field), Request, OCI_HTYPE_DEFINE,
                                   IndicatorPtr(Record, Field), [&Command] { return Command.FetchPiece(); });
  }
  return Status;
}

bool TOCIRecordSet::FetchRow() {
  TOCICommand& Command = *FOCICommand;
  if (Command.GetCursorState() < csBound) return false;
  if (FUniDirectional) ReleaseList();
  TItemHeader* Item;
  FBlockManager->AllocItem(Item);
  char* Record = ItemRecord(Item);
  sword Status;
  try {
    std::memset(Record, 0, FRecordSize);
    CreateComplexFields(Record, true);
    DefineRow(Item);
    FFetchItem = Item;
    Status = FetchPieces(Record, Command.FetchPiece());
  } catch (...) {
    FreeItemWithValues(Item);
    throw;
  }
  if (Command.IsEndOfData(Status)) {
    FreeItemWithValues(Item);
    return false;
  }
  try {
    for (int i = 0; i < GetFieldCount(); ++i) {
      TFieldDesc& Field = *Fields()[i];
      if (Field.HasParent() || !IsLongString(Field)) continue;
      TPieceHeader* Piece = Slot<TBlob>(Record, Field)->GetFirstPiece();
      Piece->Used = static_cast<std::uint32_t>(strnlen(PieceData(Piece), Piece->Size));
    }
    CompleteRecord(Item, true);
    LinkFetched(Item);
  } catch (...) {
    FreeItemWithValues(Item);
    CancelAfterFailure();
    throw;
  }
  return true;
}
