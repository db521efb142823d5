/*
 * Implements the base behaviour of the driver contract: the typed accessors of property and event
 * values, and the codes each base object accepts, with any other code failing an assertion. It
 * also covers the plain parameter description, and a record set that makes its command lazily. The
 * record set walks its item list forward, calling Fetch for the next block when it runs past the
 * end. In one-block mode it restarts at the new block; otherwise it continues after the old last
 * item. EOF is set when a fetch brings nothing.
 */
#include "dataaccess/core/CRAccess.h"

#include "framework/base/SysUtils.h"

namespace {

constexpr const char* Module = "CRAccess";

// Asserts the variant holds T before std::get, so a value of the wrong kind fails as an assertion
// of this module instead of throwing std::bad_variant_access.
template <class T, class Holder> const T& Held(const Holder& Value) {
  QV_ASSERT(std::holds_alternative<T>(Value), Module);
  return std::get<T>(Value);
}

} // namespace

// --- Values of the codes -----------------------------------------------------------

bool TPropValue::AsBoolean() const {
  return Held<bool>(FValue);
}

std::uint16_t TPropValue::AsWord() const {
  return Held<std::uint16_t>(FValue);
}

std::int32_t TPropValue::AsInteger() const {
  return Held<std::int32_t>(FValue);
}

const std::string& TPropValue::AsString() const {
  return Held<std::string>(FValue);
}

const TBoolEvent& TEventProp::AsBoolEvent() const {
  return Held<TBoolEvent>(FHandler);
}

const TNotifyHandler& TEventProp::AsNotifyHandler() const {
  return Held<TNotifyHandler>(FHandler);
}

const TErrorEvent& TEventProp::AsErrorEvent() const {
  return Held<TErrorEvent>(FHandler);
}

// --- Parameter descriptions --------------------------------------------------------

void TParamDesc::SetDataType(std::uint16_t Value) {
  FDataType = Value;
}

void TParamDesc::SetSize(std::int32_t Value) {
  FSize = Value;
}

Variant TParamDesc::GetValue() {
  return FValue;
}

void TParamDesc::SetValue(const Variant& Value) {
  FValue = Value;
  // Nullness follows the value just set; SetNull can still change it afterwards.
  FIsNull = VarIsClear(Value);
}

bool TParamDesc::GetNull() {
  return FIsNull;
}

void TParamDesc::SetNull(bool Value) {
  FIsNull = Value;
}

TParamDesc* TParamDescs::FindParam(const std::string& Name) const {
  // Descriptions held as null are skipped, and the first match wins when two names differ only in
  // case.
  const std::string Wanted = AnsiUpperCase(Name);
  for (const auto& Param : *this)
    if (Param && AnsiUpperCase(Param->GetName()) == Wanted) return Param.get();
  return nullptr;
}

// --- Connection ----------------------------------------------------------------------

bool TCRConnection::SetProp(int Prop, const TPropValue& Value) {
  if (Prop != prAutoCommit) AssertionFailed(Module, __LINE__);
  FAutoCommit = Value.AsBoolean();
  return true;
}

bool TCRConnection::GetProp(int /*Prop*/, TPropValue& /*Value*/) {
  AssertionFailed(Module, __LINE__);
}

bool TCRConnection::SetEventProp(int /*Prop*/, const TEventProp& /*Handler*/) {
  AssertionFailed(Module, __LINE__);
}

// --- Command ---------------------------------------------------------------------------

void TCRCommand::SetConnection(TCRConnection* Value) {
  FConnection = Value;
}

void TCRCommand::SetSQL(const std::string& Value) {
  FSQL = Value;
}

TParamDesc* TCRCommand::AddParam() {
  auto Param = std::make_unique<TParamDesc>();
  TParamDesc* Result = Param.get();
  FParams->Add(std::move(Param));
  return Result;
}

bool TCRCommand::SetProp(int Prop, const TPropValue& Value) {
  if (Prop != prAutoCommit) AssertionFailed(Module, __LINE__);
  FAutoCommit = Value.AsBoolean();
  return true;
}

bool TCRCommand::GetProp(int Prop, TPropValue& Value) {
  if (Prop != prScanParams) AssertionFailed(Module, __LINE__);
  // The base never scans the SQL for parameters.
  Value = false;
  return true;
}

bool TCRCommand::SetEventProp(int Prop, const TEventProp& Handler) {
  if (Prop != prAfterExecute) AssertionFailed(Module, __LINE__);
  FAfterExecute = Handler.AsBoolEvent();
  return true;
}

// --- Record set ------------------------------------------------------------------------

TCRRecordSet::~TCRRecordSet() {
  // SetCommand called here resolves to this class's version, so the command is freed after Close
  // has used it.
  Close();
  SetCommand(nullptr);
}

TCRCommand* TCRRecordSet::GetCommand() {
  // CreateCommand must attach its command through SetCommand; the assertion catches a driver that
  // does not.
  if (!FCommand) {
    CreateCommand();
    QV_ASSERT(FCommand, Module);
  }
  return FCommand.get();
}

void TCRRecordSet::InternalPrepare() {
  TMemData::InternalPrepare();
  GetCommand()->Prepare();
}

void TCRRecordSet::InternalUnPrepare() {
  TMemData::InternalUnPrepare();
  GetCommand()->UnPrepare();
}

void TCRRecordSet::InternalOpen() {
  TMemData::InternalOpen();
  // EOF is cleared before the first fetch, since GetNextRecord returns at once while it is set.
  FEOF = false;
  ExecCommand();
}

// Moves forward from the current item, fetching a new block whenever the end of
// the list is passed, until a record the filter lets through turns up or the
// fetches run dry.
void TCRRecordSet::GetNextRecord(void* RecBuf) {
  if (GetEOF()) return;
  if (FFirstItem) {
    // A null current item means nothing has been read yet, so the walk starts at the first item.
    FCurrentItem = FCurrentItem ? FCurrentItem->Next : FFirstItem;
  } else {
    if (!Fetch()) {
      FEOF = true;
      return;
    }
    FCurrentItem = FFirstItem;
  }
  while (true) {
    if (!FCurrentItem) {
      // The old last item is kept to find where the new block begins. With FetchRows 25 and items
      // 1 to 25 held, Next of item 25 is null, so Fetch runs and item 26 is Last->Next.
      TItemHeader* Last = FLastItem;
      if (!Fetch()) break;
      if (FUniDirectional) {
        // The block has replaced the list; the items may still point into the
        // block they came from.
        FFirstItem->Prev = nullptr;
        FLastItem->Next = nullptr;
        FCurrentItem = FFirstItem;
      } else {
        // With no old last item the list was empty, and the new block starts at the first item.
        FCurrentItem = Last ? Last->Next : FFirstItem;
      }
      continue;
    }
    if (OmitRecord(FCurrentItem)) {
      FCurrentItem = FCurrentItem->Next;
      continue;
    }
    FBOF = false;
    FEOF = false;
    if (RecBuf) GetRecord(RecBuf);
    return;
  }
  // Only reached when a fetch brought nothing, with the current item left null.
  FEOF = true;
}

void TCRRecordSet::GetPriorRecord(void* RecBuf) {
  if (!FUniDirectional) {
    TMemData::GetPriorRecord(RecBuf);
    return;
  }
  // Without earlier blocks a backward move can only land before the first row.
  FBOF = true;
  FCurrentItem = nullptr;
}

bool TCRRecordSet::LocateFirst(const std::function<bool(void* RecBuf)>& Matches, void* RecBuf) {
  return TData::LocateFirst(Matches, RecBuf);
}

void TCRRecordSet::SetToEnd() {
  const std::uint8_t State = GetCommand()->GetCursorState();
  // An inactive cursor, or one already fetched, has no rows left to fetch.
  if (State != csInactive && State < csFetched) FetchAll();
  TMemData::SetToEnd();
}

void TCRRecordSet::SetCommand(std::unique_ptr<TCRCommand> Value) {
  FCommand = std::move(Value);
}

void TCRRecordSet::ExecCommand() {
  GetCommand()->Execute(1);
  if (FFetchAll)
    FetchAll();
  else
    Fetch();
}

void TCRRecordSet::FetchAll() {
  while (Fetch()) {
  }
}

bool TCRRecordSet::RowsReturn() {
  return false;
}

void TCRRecordSet::SetConnection(TCRConnection* Value) {
  GetCommand()->SetConnection(Value);
}

void TCRRecordSet::SetSQL(const std::string& Value) {
  GetCommand()->SetSQL(Value);
}

bool TCRRecordSet::SetProp(int Prop, const TPropValue& Value) {
  switch (Prop) {
  case prUniDirectional:
    FUniDirectional = Value.AsBoolean();
    return true;
  case prFetchRows:
    // AsInteger needs a std::int32_t value; a std::uint16_t fails the assertion.
    FFetchRows = Value.AsInteger();
    return true;
  case prFetchAll:
    FFetchAll = Value.AsBoolean();
    return true;
  default:
    AssertionFailed(Module, __LINE__);
  }
}

bool TCRRecordSet::GetProp(int /*Prop*/, TPropValue& /*Value*/) {
  AssertionFailed(Module, __LINE__);
}

bool TCRRecordSet::SetEventProp(int Prop, const TEventProp& Handler) {
  switch (Prop) {
  case prAfterExecFetch:
    // Each code needs its own handler kind, or the accessor asserts.
    FAfterExecFetch = Handler.AsBoolEvent();
    return true;
  case prAfterFetchAll:
    FAfterFetchAll = Handler.AsNotifyHandler();
    return true;
  case prOnFetch:
    FOnFetch = Handler.AsBoolEvent();
    return true;
  default:
    AssertionFailed(Module, __LINE__);
  }
}
