// TOCIRecordSet: preparing, describing, opening and closing, the record
// layout and the value objects of complex fields. Fetching is in
// OraClassesRecordSetFetch.cpp.

#include "dataaccess/oracle/OraClassesRecordSet.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraObjectsValues.h"
#include "framework/base/Exceptions.h"

#include <cstring>
#include <string>

namespace {

// The LOB, file, LONG and memo types whose slots hold a blob or LOB object. SetNull clears these,
// and CreateComplexFields and FreeComplexFields skip them when WithBlob is false.
constexpr TDataTypes BlobFieldTypes{dtBlob, dtMemo, dtOraBlob, dtOraClob, dtBFile, dtCFile};
// Every type whose record slot holds a pointer to an object of the layer rather than the value
// itself.
constexpr TDataTypes ComplexFieldTypes =
    BlobFieldTypes | TDataTypes{dtObject, dtReference, dtArray, dtTable, dtCursor};

// The values the client writes into a field's 16-bit null indicator.
constexpr sb2 IndicatorNull = -1;
constexpr sb2 IndicatorNotNull = 0;

// A value object of the layer for a complex field that is not a LONG, LONG
// RAW or long-string blob.
TSharedObject* NewFieldValue(const TFieldDesc& Field, TOCIConnection& Connection, std::uint8_t CallStyle) {
  OCISvcCtx* const SvcCtx = Connection.GetSvcCtx();
  auto* const Type = static_cast<TOraType*>(Field.ObjectType());
  switch (Field.DataType) {
  case dtObject:
  case dtArray:
  case dtTable:
    return NewObjectValue(Field.DataType, Type, SvcCtx);
  case dtReference: {
    auto* Ref = new TOraRef(Type);
    Ref->SetSvcCtx(SvcCtx);
    return Ref;
  }
  case dtCursor: {
    auto* Cursor = new TOraCursor;
    Cursor->SetOCICallStyle(CallStyle);
    return Cursor;
  }
  // CreateComplexFields gives dtBlob and dtMemo their own TBlob, so the only types that reach this
  // branch are dtOraBlob, dtOraClob, dtBFile and dtCFile.
  default: {
    TOraLob* Lob =
        Field.DataType == dtBFile || Field.DataType == dtCFile ? new TOraFile(SvcCtx) : new TOraLob(SvcCtx);
    // If allocating the locator fails, the new object is released before the exception goes on, so
    // no half-built LOB is left behind.
    try {
      Lob->AllocLob();
    } catch (...) {
      Lob->Release();
      throw;
    }
    return Lob;
  }
  }
}

} // namespace

TOCIRecordSet::TOCIRecordSet() {
  FOwnNullFlags = false; // indicators of OCI's kind, two bytes a field
  FOwnDates = false;     // in the client's 7-byte form
  GetCommand();
  // Rows per fetched block. This count also sets how many rows the side buffer has.
  FFetchRows = 25;
}

TOCIRecordSet::~TOCIRecordSet() {
  // Workers are stopped before Close so that no fetch is still using the list or the buffers while
  // they are torn down.
  StopWorkers();
  try {
    Close();
  } catch (...) {
    // A destructor cannot report it; what the close left is freed below and
    // by the bases.
  }
  // Runs even when Close threw, so the side buffer is never left allocated.
  FreeFetchBuffer();
}

TOCIConnection& TOCIRecordSet::Connection() const {
  // FOCIConnection is set by SetCommand from the command and again by SetConnection.
  if (!FOCIConnection) RaiseError("Session is not defined");
  return *FOCIConnection;
}

// --- Preparing and describing --------------------------------------------------------------

TOraParamDesc* TOCIRecordSet::CursorParam() const {
  TParamDescs& Params = FOCICommand->Params();
  // Only the first dtCursor parameter counts; any later cursor parameters are ignored.
  for (int i = 0; i < Params.Count(); ++i) {
    auto* Param = static_cast<TOraParamDesc*>(Params.Items(i).get());
    if (Param->GetDataType() == dtCursor) return Param;
  }
  return nullptr;
}

// A cursor parameter has its cursor once it is bound.
void TOCIRecordSet::FindFetchCursor() {
  // By default the rows come from the command's own statement. An own PL/SQL block switches to its
  // cursor parameter's cursor instead, which is null when it has no such parameter.
  FFetchCursor = FOCICommand->CursorRef();
  if (!FOCICommand->IsOwnCursor() || FOCICommand->SQLType() != SQLTypePLSQL) return;
  TOraParamDesc* Param = CursorParam();
  FFetchCursor = Param ? Param->GetCursor() : nullptr;
}

void TOCIRecordSet::InternalPrepare() {
  TMemData::InternalPrepare();
  if (FOCICommand->IsOwnCursor()) FOCICommand->Prepare();
  FindFetchCursor();
  // When the rows come from another statement than the command's, as with a PL/SQL block's cursor,
  // the fields can only be described once that statement has been opened.
  FieldsAtOpen = FFetchCursor != FOCICommand->CursorRef();
}

void TOCIRecordSet::ReleaseOtherCursor() {
  // Only a cursor taken over from elsewhere is released here; the command's own statement is left
  // for InternalUnPrepare and InternalClose to close.
  if (FOCICommand->IsOwnCursor()) return;
  if (FOCICommand->GetCursorState() != csInactive) FOCICommand->Close();
  FOCICommand->SetCursorRef(nullptr);
  if (FFetchCursor) FFetchCursor->FreeCursor();
}

void TOCIRecordSet::InternalUnPrepare() {
  TMemData::InternalUnPrepare();
  // The taken-over cursor goes first; then the command's own statement is closed if it is still
  // active.
  ReleaseOtherCursor();
  if (FOCICommand->GetCursorState() != csInactive) FOCICommand->Close();
}

void TOCIRecordSet::InternalInitFields() {
  TOCICommand& Command = *FOCICommand;
  if (!Command.IsOwnCursor()) {
    // Describing a cursor that is not open raises "Cursor must be opened".
    FindFetchCursor();
  } else {
    if (Command.GetCursorState() == csInactive) Command.Prepare();
    FindFetchCursor();
    if (Command.SQLType() == SQLTypeSelect) {
      // A query that has not yet run is executed in describe-only mode, after binding if needed,
      // so its columns can be read without fetching.
      if (Command.GetCursorState() < csExecuted) {
        if (Command.GetCursorState() < csBound) Command.BindParams();
        Command.InternalExecute(OCI_DESCRIBE_ONLY);
      }
    } else if (Command.SQLType() == SQLTypePLSQL && CursorParam()) {
      if (Command.GetCursorState() < csBound) Command.BindParams();
      // Binding is what gives the cursor parameter its cursor, so the cursor is looked up again.
      // The block then runs, and the command is pointed at that cursor so that Describe reads its
      // columns.
      FindFetchCursor();
      if (Command.GetCursorState() < csExecuted) Command.Exec();
      Command.SetCursorRef(FFetchCursor);
    } else {
      // Any other statement yields no rows. Abort leaves the record set with no fields.
      Abort();
    }
  }

  TBusyScope Busy(Connection());
  for (int Position = 1;; ++Position) {
    auto Field = std::make_unique<TFieldDesc>();
    // Positions start at 1, and the loop ends at the first position that Describe does not fill.
    if (!Command.Describe(Position, *Field, FLongStrings)) break;
    // FieldNo is 1-based and in describe order; IndicatorPtr relies on it for the field's
    // indicator offset.
    Field->FieldNo = static_cast<std::uint16_t>(GetFieldCount() + 1);
    Field->ActualName = Field->Name;
    // A duplicate name gets the first free suffix. For example, a second ID is tried as ID_1, then
    // ID_2 if that is taken. ActualName keeps the name the server gave.
    for (int n = 1; FindField(Field->Name); ++n)
      Field->Name = Field->ActualName + "_" + std::to_string(n);
    TFieldDesc* Added = Fields().Add(std::move(Field));
    // Attribute fields are added after their parent and have a parent; the other overrides leave
    // such fields to the base class.
    if (Added->DataType == dtObject || Added->DataType == dtArray)
      InitObjectFields(Added->ObjectType(), Added);
  }
}

// --- Opening and closing -------------------------------------------------------------------

void TOCIRecordSet::InternalOpen() {
  FPieceFetch = false;
  if (FOCICommand->OCICallStyle() == OCI73)
    for (int i = 0; i < GetFieldCount(); ++i) {
      const TFieldDesc& Field = *Fields()[i];
      // Under OCI 7, a blob or memo column of length 0 switches the whole open to piecewise,
      // row-by-row fetching.
      if ((Field.DataType == dtBlob || Field.DataType == dtMemo) && Field.Length == 0) FPieceFetch = true;
    }
  TCRRecordSet::InternalOpen();
}

void TOCIRecordSet::InternalClose() {
  StopWorkers();
  ReleaseOtherCursor();
  // Only a statement that went past prepared is set back; an inactive one is left as it is.
  if (FOCICommand->GetCursorState() > csPrepared) FOCICommand->SetCursorState(csPrepared);
  FreeFetchBuffer();
}

// A statement of the command's own runs again on the fields it has; a cursor
// taken over is opened again through the statement that gave it, and without
// one there is nothing to run again.
void TOCIRecordSet::Reopen() {
  StopWorkers();
  TOCICommand& Command = *FOCICommand;
  if (Command.GetCursorState() != csInactive) {
    // The command's own statement is bound again, its data is rebuilt and it is reopened in place,
    // so the fields are not described again.
    if (Command.IsOwnCursor()) {
      Command.BindParams();
      FreeData();
      InitData();
      InternalOpen();
      return;
    }
    // A cursor taken over with no statement behind it cannot be run again. In every other case the
    // record set is fully closed and opened.
    if (Command.SQLType() == 0) RaiseError("Reopen is not allowed");
  }
  Close();
  Open();
}

bool TOCIRecordSet::RowsReturn() {
  // A PL/SQL block counts as returning rows when a cursor to fetch from was found for it.
  return FOCICommand->RowsReturn() || (FOCICommand->SQLType() == SQLTypePLSQL && FFetchCursor);
}

// --- Command, connection and properties ----------------------------------------------------

void TOCIRecordSet::CreateCommand() {
  SetCommand(std::make_unique<TOCICommand>());
}

void TOCIRecordSet::SetCommand(std::unique_ptr<TCRCommand> Value) {
  TCRRecordSet::SetCommand(std::move(Value));
  // Assumes that every command given to this class is a TOCICommand. The typed connection then
  // follows the command's, and is null without a command.
  FOCICommand = static_cast<TOCICommand*>(FCommand.get());
  FOCIConnection = FOCICommand ? FOCICommand->OCIConnection() : nullptr;
}

void TOCIRecordSet::SetConnection(TCRConnection* Value) {
  TCRRecordSet::SetConnection(Value);
  FOCIConnection = static_cast<TOCIConnection*>(Value);
}

bool TOCIRecordSet::SetProp(int Prop, const TPropValue& Value) {
  switch (Prop) {
  case prLongStrings:
    FLongStrings = Value.AsBoolean();
    return true;
  case prKeepPrepared:
    KeepPrepared = Value.AsBoolean();
    return true;
  case prAutoClose:
    FAutoClose = Value.AsBoolean();
    return true;
  case prDeferredLobRead:
    FDeferredLobRead = Value.AsBoolean();
    return true;
  case prFetchRows:
    // The side buffer is as long as a block.
    FreeFetchBuffer();
    return TCRRecordSet::SetProp(Prop, Value);
  default:
    return TCRRecordSet::SetProp(Prop, Value);
  }
}

// --- Record layout and null indicators -----------------------------------------------------

void TOCIRecordSet::InitFields() {
  TCRRecordSet::InitFields();
  // An odd data size gets one pad byte, so the 16-bit indicators after it stay aligned. For
  // example, a data size of 13 becomes 14 and the record grows by one byte.
  if (FDataSize % 2 == 0) return;
  ++FDataSize;
  ++FRecordSize;
}

std::uint32_t TOCIRecordSet::GetIndicatorSize() {
  // Two bytes per field; for example, 5 fields take 10 bytes.
  return static_cast<std::uint32_t>(GetFieldCount()) * sizeof(sb2);
}

sb2* TOCIRecordSet::IndicatorPtr(void* RecBuf, const TFieldDesc& Field) const {
  // With FDataSize 14, the indicator of field 3 sits at byte 14 + 2 × 2 = 18 of the record.
  return reinterpret_cast<sb2*>(static_cast<char*>(RecBuf) + FDataSize + sizeof(sb2) * (Field.FieldNo - 1));
}

bool TOCIRecordSet::GetNull(int FieldNo, void* RecBuf) {
  TFieldDesc* Field = FieldDesc(FieldNo);
  // Attribute fields of an object keep their nulls through the base class, not in the client
  // indicators.
  if (Field->HasParent()) return TCRRecordSet::GetNull(FieldNo, RecBuf);
  return ReadSlot<sb2>(IndicatorPtr(RecBuf, *Field)) == IndicatorNull;
}

void TOCIRecordSet::SetNull(int FieldNo, void* RecBuf, bool Value) {
  TFieldDesc* Field = FieldDesc(FieldNo);
  if (Field->HasParent()) {
    TCRRecordSet::SetNull(FieldNo, RecBuf, Value);
    return;
  }
  const sb2 Indicator = Value ? IndicatorNull : IndicatorNotNull;
  std::memcpy(IndicatorPtr(RecBuf, *Field), &Indicator, sizeof Indicator);
  // A blob set to null is emptied as well, so that no old contents stay behind the null.
  if (Value && BlobFieldTypes.Contains(Field->DataType))
    if (auto* Blob = static_cast<TBlob*>(SlotObject(RecBuf, *Field))) Blob->Clear();
}

void TOCIRecordSet::GetDateFromBuf(const void* Buf, void* Dest, int Format) {
  // Format 0 gives milliseconds; any other format gives a TDateTime. The double is copied with
  // memcpy, so Dest does not need to be aligned.
  const double Value = Format == 0 ? OraDateToMSecs(Buf) : static_cast<double>(OraDateToDateTime(Buf));
  std::memcpy(Dest, &Value, sizeof Value);
}

void TOCIRecordSet::PutDateToBuf(void* Buf, const void* Source, int Format) {
  const double Value = ReadSlot<double>(Source);
  if (Format == 0)
    MSecsToOraDate(Buf, Value);
  else
    DateTimeToOraDate(Buf, TDateTime(Value));
}

// --- Complex fields ------------------------------------------------------------------------

TDataTypes TOCIRecordSet::GetBlobFieldTypes() {
  return BlobFieldTypes;
}

TDataTypes TOCIRecordSet::GetComplexFieldTypes() {
  return ComplexFieldTypes;
}

bool TOCIRecordSet::IsLongString(const TFieldDesc& Field) const {
  // A long character column kept as a memo is marked by SubDataType 1; the side buffer gives it
  // room for its text.
  return Field.DataType == dtMemo && Field.SubDataType == 1;
}

void TOCIRecordSet::CreateComplexFields(void* RecBuf, bool WithBlob) {
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc& Field = *Fields()[i];
    // Child fields and plain-value fields have no object slot; with WithBlob false the blob slots
    // are left untouched.
    if (Field.HasParent() || !ComplexFieldTypes.Contains(Field.DataType)) continue;
    if (!WithBlob && BlobFieldTypes.Contains(Field.DataType)) continue;
    if (Field.DataType == dtBlob || Field.DataType == dtMemo)
      SetSlotObject(RecBuf, Field, new TBlob);
    else
      SetSlotObject(RecBuf, Field, NewFieldValue(Field, Connection(), FOCICommand->OCICallStyle()));
  }
}

void TOCIRecordSet::FreeComplexFields(void* RecBuf, bool WithBlob) {
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc& Field = *Fields()[i];
    if (Field.HasParent() || !ComplexFieldTypes.Contains(Field.DataType)) continue;
    if (!WithBlob && BlobFieldTypes.Contains(Field.DataType)) continue;
    // The slot is cleared after the release, so a second free of the same record releases nothing.
    if (TSharedObject* Value = SlotObject(RecBuf, Field)) Value->Release();
    SetSlotObject(RecBuf, Field, nullptr);
  }
}

void TOCIRecordSet::CopyComplexFields(void* Source, void* Dest, bool WithBlob) {
  // The base copy comes first. Object-type fields are then assigned into the destination's own
  // objects, and only when both slots hold one.
  TCRRecordSet::CopyComplexFields(Source, Dest, WithBlob);
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc& Field = *Fields()[i];
    if (Field.HasParent() || !ObjectDataTypes.Contains(Field.DataType)) continue;
    auto* From = static_cast<TOraObject*>(SlotObject(Source, Field));
    auto* To = static_cast<TOraObject*>(SlotObject(Dest, Field));
    if (From && To) To->Assign(From);
  }
}
