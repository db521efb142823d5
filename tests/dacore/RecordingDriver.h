#pragma once
// A recording driver: a test double of the driver contract (CRAccess.h) for the
// tests of the contract and of the components above it. It serves rows from
// memory and writes every call it receives to one log shared by a connection
// and all the commands and record sets made from it, in the order they come.
//
//   TRecordingDriver      the shared state: the call log, what statements
//                         answer (columns and rows of a query, row count of
//                         DML), and planned failures
//   TRecordingConnection  logs on and off; accepts prOnError and sends every
//                         failure through that handler first, as a real driver
//                         does
//   TRecordingCommand     prepares and executes; scans parameters when
//                         prScanParams is set; commits after DML when its own and
//                         the connection's AutoCommit are on; records what each
//                         execute saw (TRecordingExecute) and gives output
//                         parameters the values the statement answers
//   TRecordingRecordSet   describes the statement's columns and fetches its rows
//                         block by block
//
// Log entries read "<object>.<call>[ <arguments>]": "conn.Connect scott@orcl",
// "cmd.SetSQL SELECT * FROM T", "cmd.Execute 1", "rs.SetProp prFetchRows 25",
// "rs.Fetch". The objects are named "conn", "cmd" and "rs"; Name renames one.
// The state queries GetPrepared and GetCursorState are not logged.
//
// Texts are looked up as they are and then without surrounding blanks, and
// logged without the line break that ends a text taken from a string list.
// Statement kinds come from the first word of the text: SELECT and WITH are
// queries, INSERT, UPDATE and DELETE DML, BEGIN and DECLARE blocks. A fetch
// that brings fewer rows than asked reaches the end of the data.

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/SysUtils.h"
#include "framework/base/Variant.h"
#include "framework/data/Params.h"
#include "tests/dacore/LooseRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TRecordingColumn {
  std::string Name;
  std::uint16_t DataType;
  std::uint32_t Size; // bytes in the record; 8 for blobs and memos
};

// What a statement answers.
struct TRecordingResult {
  std::vector<TRecordingColumn> Columns;         // a query's select list
  std::vector<std::vector<Variant>> Rows;        // one value per column; Null or Empty for null
  std::int32_t RowsProcessed = 0;                // what DML reports; -1 for unknown
  std::map<std::string, Variant> OutParams = {}; // values the execute gives parameters, by name
};

// What one execute saw: the text, the parameter descriptions with their
// values, and the auto-commit flags in force.
struct TRecordingExecute {
  std::string SQL;
  std::vector<std::pair<std::string, Variant>> Params;
  std::vector<std::uint16_t> DataTypes; // of the descriptions, in order
  bool CommandAutoCommit;
  bool ConnectionAutoCommit;

  // The value of the description of that name; Empty when there is none.
  Variant Param(const std::string& Name) const {
    for (const auto& [Each, Value] : Params)
      if (SameText(Each, Name)) return Value;
    return Variant();
  }
};

class TRecordingConnection;

class TRecordingDriver {
public:
  std::vector<std::string> Log;
  TRecordingResult Result;                         // for every text not in Results
  std::map<std::string, TRecordingResult> Results; // by SQL text
  std::vector<TRecordingExecute> Executes;         // in order
  bool ScanParams = false;                         // what a new command answers for prScanParams
  // Executes stay running (csExecuting) until the test calls Complete on the
  // command, as a statement executing in the background does.
  bool DeferCompletion = false;

  // The next Times calls whose log entry is Call, or begins with Call and a
  // blank, raise EDAError(ErrorCode, Message) after being logged.
  void FailOn(const std::string& Call, int ErrorCode, const std::string& Message, int Times = 1) {
    FFailures.push_back({Call, ErrorCode, Message, Times});
  }

  const TRecordingResult& ResultFor(const std::string& SQL) const {
    auto Found = Results.find(SQL);
    if (Found == Results.end()) Found = Results.find(Trim(SQL));
    return Found == Results.end() ? Result : Found->second;
  }

  // The entries that begin with Prefix, in order.
  std::vector<std::string> Calls(const std::string& Prefix) const {
    std::vector<std::string> Found;
    for (const std::string& Entry : Log)
      if (Entry.compare(0, Prefix.size(), Prefix) == 0) Found.push_back(Entry);
    return Found;
  }
  int CountOf(const std::string& Entry) const {
    int Count = 0;
    for (const std::string& Each : Log)
      Count += Each == Entry;
    return Count;
  }

  // Logs the entry and raises the failure planned for it, through the
  // connection's error handler when there is a connection.
  inline void Call(const std::string& Entry, TCRConnection* Connection);

private:
  struct TFailure {
    std::string Call;
    int ErrorCode;
    std::string Message;
    int Times;
  };
  std::vector<TFailure> FFailures;
};

namespace recording {

inline const char* PropName(int Prop) {
  static const std::map<int, const char*> Names = {{prAutoCommit, "prAutoCommit"},
                                                   {prScanParams, "prScanParams"},
                                                   {prSQLType, "prSQLType"},
                                                   {prRowsProcessed, "prRowsProcessed"},
                                                   {prUniDirectional, "prUniDirectional"},
                                                   {prFetchRows, "prFetchRows"},
                                                   {prFetchAll, "prFetchAll"},
                                                   {prNonBlocking, "prNonBlocking"},
                                                   {prThreadSafety, "prThreadSafety"},
                                                   {prLongStrings, "prLongStrings"},
                                                   {prKeepPrepared, "prKeepPrepared"},
                                                   {prAutoClose, "prAutoClose"},
                                                   {prCharsetId, "prCharsetId"},
                                                   {prErrorOffset, "prErrorOffset"},
                                                   {prMaxStringSize, "prMaxStringSize"},
                                                   {prFieldsAsString, "prFieldsAsString"},
                                                   {prDateFormat, "prDateFormat"},
                                                   {prDeferredLobRead, "prDeferredLobRead"},
                                                   {prAfterExecute, "prAfterExecute"},
                                                   {prOnError, "prOnError"},
                                                   {prAfterExecFetch, "prAfterExecFetch"},
                                                   {prAfterFetchAll, "prAfterFetchAll"},
                                                   {prOnFetch, "prOnFetch"}};
  auto Found = Names.find(Prop);
  return Found == Names.end() ? "unknown" : Found->second;
}

// The value as the code's kind reads it; a value of another kind raises the
// contract's assertion failure here, as it would in a real driver.
inline std::string PropText(int Prop, const TPropValue& Value) {
  switch (Prop) {
  case prSQLType:
  case prCharsetId:
  case prErrorOffset:
  case prMaxStringSize:
    return std::to_string(Value.AsWord());
  case prRowsProcessed:
  case prFetchRows:
    return std::to_string(Value.AsInteger());
  case prDateFormat:
    return Value.AsString();
  default:
    return Value.AsBoolean() ? "true" : "false";
  }
}

inline std::string SetPropEntry(const std::string& Name, int Prop, const TPropValue& Value) {
  return Name + ".SetProp " + PropName(Prop) + " " + PropText(Prop, Value);
}

// 4 query, 3 insert, 5 update, 9 delete, 34 block, 0 anything else.
inline std::uint16_t StatementKind(const std::string& SQL) {
  const std::string Text = UpperCase(Trim(SQL));
  const std::string Word = Text.substr(0, Text.find_first_of(" \t\r\n("));
  static const std::map<std::string, std::uint16_t> Kinds = {{"SELECT", 4},  {"WITH", 4},   {"INSERT", 3},
                                                             {"UPDATE", 5},  {"DELETE", 9}, {"BEGIN", 34},
                                                             {"DECLARE", 34}};
  auto Found = Kinds.find(Word);
  return Found == Kinds.end() ? 0 : Found->second;
}

} // namespace recording

class TRecordingConnection : public TCRConnection {
public:
  explicit TRecordingConnection(
      std::shared_ptr<TRecordingDriver> Driver = std::make_shared<TRecordingDriver>())
      : FDriver(std::move(Driver)) {}

  TRecordingDriver& Driver() const { return *FDriver; }
  std::string Name = "conn";

  void Connect(const std::string& ConnectString) override {
    Log("Connect " + FUsername + "@" + FServer);
    FConnected = true;
  }
  void Disconnect() override {
    Log("Disconnect");
    FConnected = false;
  }
  void StartTransaction() override { Log("StartTransaction"); }
  void Commit() override { Log("Commit"); }
  void Rollback() override { Log("Rollback"); }
  void Savepoint(const std::string& Name) override { Log("Savepoint " + Name); }
  void RollbackToSavepoint(const std::string& Name) override { Log("RollbackToSavepoint " + Name); }
  bool SetProp(int Prop, const TPropValue& Value) override {
    FDriver->Call(recording::SetPropEntry(Name, Prop, Value), this);
    return TCRConnection::SetProp(Prop, Value);
  }
  bool GetProp(int Prop, TPropValue& Value) override {
    Log(std::string("GetProp ") + recording::PropName(Prop));
    return TCRConnection::GetProp(Prop, Value);
  }
  bool SetEventProp(int Prop, const TEventProp& Handler) override {
    Log(std::string("SetEventProp ") + recording::PropName(Prop));
    if (Prop != prOnError) return TCRConnection::SetEventProp(Prop, Handler);
    FOnError = Handler.AsErrorEvent();
    return true;
  }
  inline std::unique_ptr<TCRCommand> CreateCommand() override;
  inline std::unique_ptr<TCRRecordSet> CreateRecordSet() override;

  // The error check of a real driver: the handler may clear Fail, which turns
  // the error into the silent abort.
  [[noreturn]] void RaiseError(EDAError& E) {
    bool Fail = true;
    if (FOnError) FOnError(E, Fail);
    if (Fail) throw E;
    throw EAbort();
  }

private:
  void Log(const std::string& Call) { FDriver->Call(Name + "." + Call, this); }

  std::shared_ptr<TRecordingDriver> FDriver;
  TErrorEvent FOnError;
};

inline void TRecordingDriver::Call(const std::string& Entry, TCRConnection* Connection) {
  Log.push_back(Entry);
  for (auto Failure = FFailures.begin(); Failure != FFailures.end(); ++Failure) {
    const std::string& Call = Failure->Call;
    if (Entry != Call && Entry.compare(0, Call.size() + 1, Call + " ") != 0) continue;
    EDAError E(Failure->ErrorCode, Failure->Message);
    if (--Failure->Times == 0) FFailures.erase(Failure);
    if (auto* Recording = dynamic_cast<TRecordingConnection*>(Connection)) Recording->RaiseError(E);
    throw E;
  }
}

class TRecordingCommand : public TCRCommand {
public:
  explicit TRecordingCommand(std::shared_ptr<TRecordingDriver> Driver)
      : FDriver(std::move(Driver)), FScanParams(FDriver->ScanParams) {}

  std::string Name = "cmd";

  void Prepare() override {
    Log("Prepare");
    FState = csPrepared;
  }
  void UnPrepare() override {
    Log("UnPrepare");
    FState = csInactive;
  }
  bool GetPrepared() override { return FState >= csPrepared; }

  // A statement not yet prepared is prepared for the execute and unprepared
  // after it, as a real driver does.
  void Execute(int Iters) override {
    if (FState == csExecuting) return;
    Log("Execute " + std::to_string(Iters));
    const bool PreparedHere = !GetPrepared();
    if (PreparedHere) Prepare();
    FResult = FDriver->ResultFor(FSQL);
    RecordExecute();
    FNextRow = 0;
    FState = csExecuted;
    if (!RowsReturn() && FAutoCommit && FConnection && FConnection->AutoCommit()) FConnection->Commit();
    if (PreparedHere) UnPrepare();
    if (FDriver->DeferCompletion && !RowsReturn()) {
      FState = csExecuting;
      return;
    }
    if (FAfterExecute) FAfterExecute(true);
  }
  // Ends an execute left running by DeferCompletion.
  void Complete(bool Result) {
    FState = csExecuted;
    if (FAfterExecute) FAfterExecute(Result);
  }
  void SetConnection(TCRConnection* Value) override {
    Log(Value ? "SetConnection" : "SetConnection nil");
    TCRCommand::SetConnection(Value);
  }
  void SetSQL(const std::string& Value) override {
    Log("SetSQL " + TrimRight(Value));
    TCRCommand::SetSQL(Value);
    if (!FScanParams) return;
    ClearParams();
    TParams Found;
    Found.ParseSQL(Value, true);
    for (int i = 0; i < Found.Count(); ++i)
      AddParam()->SetName(Found[i]->Name());
  }
  std::uint8_t GetCursorState() override { return FState; }
  // Lets a test stand for a statement whose execute is still running.
  void SetCursorState(std::uint8_t Value) { FState = Value; }
  TParamDesc* AddParam() override {
    Log("AddParam");
    return TCRCommand::AddParam();
  }
  bool SetProp(int Prop, const TPropValue& Value) override {
    FDriver->Call(recording::SetPropEntry(Name, Prop, Value), FConnection);
    if (Prop != prScanParams) return TCRCommand::SetProp(Prop, Value);
    FScanParams = Value.AsBoolean();
    return true;
  }
  bool GetProp(int Prop, TPropValue& Value) override {
    Log(std::string("GetProp ") + recording::PropName(Prop));
    switch (Prop) {
    case prScanParams:
      Value = FScanParams;
      return true;
    case prSQLType:
      Value = recording::StatementKind(FSQL);
      return true;
    case prRowsProcessed:
      Value = RowsReturn() ? static_cast<std::int32_t>(FNextRow) : FResult.RowsProcessed;
      return true;
    default:
      return TCRCommand::GetProp(Prop, Value);
    }
  }
  bool SetEventProp(int Prop, const TEventProp& Handler) override {
    Log(std::string("SetEventProp ") + recording::PropName(Prop));
    return TCRCommand::SetEventProp(Prop, Handler);
  }

  bool RowsReturn() const { return recording::StatementKind(FSQL) == 4; }
  // The columns the statement describes, before or after it is executed.
  const std::vector<TRecordingColumn>& Columns() const { return FDriver->ResultFor(FSQL).Columns; }

  // Up to Count rows of the executed statement; nothing before the execute
  // or after the end of the data.
  std::vector<std::vector<Variant>> FetchRows(int Count) {
    std::vector<std::vector<Variant>> Rows;
    if (FState < csExecuted || FState == csFetched) return Rows;
    while (static_cast<int>(Rows.size()) < Count && FNextRow < FResult.Rows.size())
      Rows.push_back(FResult.Rows[FNextRow++]);
    FState = static_cast<int>(Rows.size()) < Count ? csFetched : csFetching;
    return Rows;
  }

private:
  void Log(const std::string& Call) { FDriver->Call(Name + "." + Call, FConnection); }

  void RecordExecute() {
    TRecordingExecute Execute{FSQL, {}, {}, FAutoCommit, FConnection && FConnection->AutoCommit()};
    for (int i = 0; i < ParamCount(); ++i) {
      TParamDesc* Param = Params(i);
      Execute.Params.emplace_back(Param->GetName(), Param->GetValue());
      Execute.DataTypes.push_back(Param->GetDataType());
      auto Out = FResult.OutParams.find(Param->GetName());
      if (Out != FResult.OutParams.end()) Param->SetValue(Out->second);
    }
    FDriver->Executes.push_back(std::move(Execute));
  }

  std::shared_ptr<TRecordingDriver> FDriver;
  std::uint8_t FState = csInactive;
  bool FScanParams;
  TRecordingResult FResult; // of the last execute
  std::size_t FNextRow = 0; // the next row a fetch serves
};

class TRecordingRecordSet : public TCRRecordSet {
public:
  explicit TRecordingRecordSet(std::shared_ptr<TRecordingDriver> Driver) : FDriver(std::move(Driver)) {
    GetCommand();
  }

  std::string Name = "rs";
  // Leaves the first fetch to navigation, as a driver that executes without
  // fetching does.
  bool DeferFirstFetch = false;

  TRecordingCommand& Command() { return static_cast<TRecordingCommand&>(*GetCommand()); }

  void CreateCommand() override { SetCommand(std::make_unique<TRecordingCommand>(FDriver)); }
  void InternalInitFields() override {
    for (const TRecordingColumn& Column : Command().Columns())
      AddTestField(Fields(), Column.Name.c_str(), Column.DataType, Column.Size);
  }

  bool Fetch() override {
    Log("Fetch");
    if (FOnFetch) FOnFetch(true);
    const std::vector<std::vector<Variant>> Rows = Command().FetchRows(FFetchRows);
    if (FUniDirectional && !Rows.empty()) DropItems();
    for (const std::vector<Variant>& Row : Rows)
      AppendRow(Row);
    if (FOnFetch) FOnFetch(false);
    return !Rows.empty();
  }
  void ExecCommand() override {
    Log("ExecCommand");
    if (DeferFirstFetch)
      GetCommand()->Execute(1);
    else
      TCRRecordSet::ExecCommand();
    if (FAfterExecFetch) FAfterExecFetch(true);
  }
  // Reports the end through AfterFetchAll, as a driver fetching in the
  // background does.
  void FetchAll() override {
    Log("FetchAll");
    TCRRecordSet::FetchAll();
    if (FAfterFetchAll) FAfterFetchAll();
  }
  bool RowsReturn() override { return Command().RowsReturn(); }
  void SetConnection(TCRConnection* Value) override {
    Log(Value ? "SetConnection" : "SetConnection nil");
    TCRRecordSet::SetConnection(Value);
  }
  void SetSQL(const std::string& Value) override {
    Log("SetSQL " + TrimRight(Value));
    TCRRecordSet::SetSQL(Value);
  }
  bool SetProp(int Prop, const TPropValue& Value) override {
    FDriver->Call(recording::SetPropEntry(Name, Prop, Value), GetCommand()->Connection());
    return TCRRecordSet::SetProp(Prop, Value);
  }
  bool GetProp(int Prop, TPropValue& Value) override {
    Log(std::string("GetProp ") + recording::PropName(Prop));
    return TCRRecordSet::GetProp(Prop, Value);
  }
  bool SetEventProp(int Prop, const TEventProp& Handler) override {
    Log(std::string("SetEventProp ") + recording::PropName(Prop));
    return TCRRecordSet::SetEventProp(Prop, Handler);
  }

  // The value of a field of the current record.
  Variant Value(int FieldNo) {
    TRecBuf Rec(*this);
    GetRecord(Rec.Get());
    return GetFieldAsVariant(FieldNo, Rec.Get());
  }
  int ItemCount() const {
    int Count = 0;
    for (const TItemHeader* Item = FFirstItem; Item; Item = Item->Next)
      ++Count;
    return Count;
  }
  TItemHeader* CurrentItem() const { return FCurrentItem; }
  // The texts of a field in every record held, in list order, fetching nothing.
  std::vector<std::string> HeldTexts(int FieldNo) {
    std::vector<std::string> Texts;
    for (TItemHeader* Item = FFirstItem; Item; Item = Item->Next)
      Texts.push_back(VarToStr(GetFieldAsVariant(FieldNo, ItemRecord(Item))));
    return Texts;
  }

private:
  void Log(const std::string& Call) { FDriver->Call(Name + "." + Call, GetCommand()->Connection()); }

  // A new block replaces the list in UniDirectional mode.
  void DropItems() {
    while (FFirstItem) {
      FreeComplexFields(ItemRecord(FFirstItem), true);
      DeleteItem(FFirstItem);
    }
  }

  void AppendRow(const std::vector<Variant>& Row) {
    TItemHeader* Item = AppendItem();
    char* Rec = ItemRecord(Item);
    InitRecord(Rec);
    CreateComplexFields(Rec, true);
    for (int FieldNo = 1; FieldNo <= GetFieldCount() && FieldNo <= static_cast<int>(Row.size()); ++FieldNo) {
      const Variant& Value = Row[FieldNo - 1];
      if (VarIsClear(Value)) continue;
      if (GetBlobFieldTypes().Contains(Fields()[FieldNo - 1]->DataType)) {
        GetBlob(FieldNo, Rec)->SetAsString(Value.AsString());
        SetNull(FieldNo, Rec, false);
      } else {
        PutFieldAsVariant(FieldNo, Rec, Value);
      }
    }
    if (OmitRecord(Item)) return;
    ++FRecordCount;
    Item->Order = FRecordCount - FRecNoOffset;
  }

  std::shared_ptr<TRecordingDriver> FDriver;
};

inline std::unique_ptr<TCRCommand> TRecordingConnection::CreateCommand() {
  Log("CreateCommand");
  auto Command = std::make_unique<TRecordingCommand>(FDriver);
  Command->SetConnection(this);
  return Command;
}

inline std::unique_ptr<TCRRecordSet> TRecordingConnection::CreateRecordSet() {
  Log("CreateRecordSet");
  auto RecordSet = std::make_unique<TRecordingRecordSet>(FDriver);
  RecordSet->SetConnection(this);
  return RecordSet;
}
