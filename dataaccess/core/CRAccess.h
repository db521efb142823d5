#pragma once
// The driver contract of the data-access library: what the database-neutral
// components (connection, SQL dataset, SQL statement) ask of a database driver.
// A driver implements three objects:
//
//   TCRConnection  one session: log on and off, transactions
//   TCRCommand     one SQL text with its parameter descriptions (TParamDesc):
//                  prepare and execute
//   TCRRecordSet   a record store (TMemData) that fills itself by executing its
//                  own command and fetching rows block by block, whenever
//                  navigation runs past the rows fetched so far
//
// The components configure driver objects only through numeric property codes
// (SetProp, GetProp) and event codes (SetEventProp), so that they need to know
// nothing of a driver's own options. A code fixes the kind of its value; the
// typed accessors of TPropValue and TEventProp assert that kind. The base
// classes accept the codes marked "base" below, a driver accepts more, and an
// unknown code is a programming error: an assertion failure of module CRAccess.
//
//   CODE  NAME              VALUE    ACCEPTED BY
//     5   prAutoCommit      Boolean  connection Set (base), command Set (base)
//    11   prScanParams      Boolean  command Get (base answers false), command Set
//    12   prSQLType         word     command Get
//    13   prRowsProcessed   integer  command Get
//    20   prUniDirectional  Boolean  record set Set (base)
//    21   prFetchRows       integer  record set Set (base)
//    22   prFetchAll        Boolean  record set Set (base)
//    50   prNonBlocking     Boolean  command Set
//    51   prThreadSafety    Boolean  connection Set
//    53   prLongStrings     Boolean  record set Set
//    54   prKeepPrepared    Boolean  record set Set
//    55   prAutoClose       Boolean  record set Set
//    56   prCharsetId       word     connection Set
//    57   prErrorOffset     word     command Get
//    58   prMaxStringSize   word     connection Get
//    59   prFieldsAsString  Boolean  command Set
//    60   prDateFormat      string   connection Set
//    61   prDeferredLobRead Boolean  record set Set
//
//   CODE  EVENT             HANDLER                     ACCEPTED BY
//   100   prAfterExecute    TBoolEvent (Result)         command (base)
//   101   prOnError         TErrorEvent (E, Fail)       connection
//   102   prAfterExecFetch  TBoolEvent (Result)         record set (base)
//   103   prAfterFetchAll   TNotifyHandler              record set (base)
//   104   prOnFetch         TBoolEvent (Before)         record set (base)
//
// Ownership: a record set owns its command, a command its descriptor list and
// the list every descriptor. Nothing here owns a connection.
//
// Destructors never reach overrides: a C++ base destructor runs its own version
// of a virtual operation. A driver class whose cleanup needs its overrides
// (disconnect, unprepare, close, freeing its statement) does that cleanup in
// its own destructor; the base destructors here only free what they own.

#include "dataaccess/core/MemData.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Lists.h"
#include "framework/base/Variant.h"
#include "framework/data/Params.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

// --- Property and event codes --------------------------------------------------

constexpr int prAutoCommit = 5;
constexpr int prScanParams = 11;
constexpr int prSQLType = 12;
constexpr int prRowsProcessed = 13;
constexpr int prUniDirectional = 20;
constexpr int prFetchRows = 21;
constexpr int prFetchAll = 22;
constexpr int prNonBlocking = 50;
constexpr int prThreadSafety = 51;
constexpr int prLongStrings = 53;
constexpr int prKeepPrepared = 54;
constexpr int prAutoClose = 55;
constexpr int prCharsetId = 56;
constexpr int prErrorOffset = 57;
constexpr int prMaxStringSize = 58;
constexpr int prFieldsAsString = 59;
constexpr int prDateFormat = 60;
constexpr int prDeferredLobRead = 61;

constexpr int prAfterExecute = 100;
constexpr int prOnError = 101;
constexpr int prAfterExecFetch = 102;
constexpr int prAfterFetchAll = 103;
constexpr int prOnFetch = 104;

// --- Statement states ------------------------------------------------------------

// The states a driver reports through GetCursorState. The components read only
// csExecuting (an execute still running) and csInactive or csFetched and above
// (nothing left to fetch); the others belong to the driver.
constexpr std::uint8_t csInactive = 0;
constexpr std::uint8_t csOpen = 1;
constexpr std::uint8_t csParsed = 2;
constexpr std::uint8_t csPrepared = 3;
constexpr std::uint8_t csBound = 4;
constexpr std::uint8_t csExecuting = 5;
constexpr std::uint8_t csExecuted = 6;
constexpr std::uint8_t csFetching = 7;
constexpr std::uint8_t csFetchingAll = 8;
constexpr std::uint8_t csFetched = 9;

// --- Values of the codes -----------------------------------------------------------

// The value of a property code. The accessor of another kind than the one held
// is an assertion failure, so a code given a value of the wrong kind is caught
// where the driver reads it.
class TPropValue {
public:
  TPropValue() = default; // Boolean false, for GetProp to fill
  TPropValue(bool Value) : FValue(Value) {}
  TPropValue(std::uint16_t Value) : FValue(Value) {}
  TPropValue(std::int32_t Value) : FValue(Value) {}
  TPropValue(std::string Value) : FValue(std::move(Value)) {}
  TPropValue(const char* Value) : FValue(std::string(Value)) {}
  // Any other type would be converted silently to one of the four kinds.
  template <class T> TPropValue(T) = delete;

  bool AsBoolean() const;
  std::uint16_t AsWord() const;
  std::int32_t AsInteger() const;
  const std::string& AsString() const;

private:
  std::variant<bool, std::uint16_t, std::int32_t, std::string> FValue;
};

using TBoolEvent = std::function<void(bool Value)>;
using TNotifyHandler = std::function<void()>;
using TErrorEvent = std::function<void(Exception& E, bool& Fail)>;

// The handler of an event code; it takes any callable of one of the three
// handler signatures. An empty handler removes the one set before.
class TEventProp {
public:
  template <class F, std::enable_if_t<std::is_invocable_r_v<void, F&, bool>, int> = 0>
  TEventProp(F Handler) : FHandler(std::in_place_index<0>, std::move(Handler)) {}
  template <class F, std::enable_if_t<std::is_invocable_r_v<void, F&>, int> = 0>
  TEventProp(F Handler) : FHandler(std::in_place_index<1>, std::move(Handler)) {}
  template <class F, std::enable_if_t<std::is_invocable_r_v<void, F&, Exception&, bool&>, int> = 0>
  TEventProp(F Handler) : FHandler(std::in_place_index<2>, std::move(Handler)) {}

  const TBoolEvent& AsBoolEvent() const;
  const TNotifyHandler& AsNotifyHandler() const;
  const TErrorEvent& AsErrorEvent() const;

private:
  std::variant<TBoolEvent, TNotifyHandler, TErrorEvent> FHandler;
};

// --- Parameter descriptions --------------------------------------------------------

// One parameter of a command as the driver binds it. Drivers derive their own
// descriptions, which hold the bind buffers.
class TParamDesc {
public:
  TParamDesc() = default;
  virtual ~TParamDesc() = default;

  TParamDesc(const TParamDesc&) = delete;
  TParamDesc& operator=(const TParamDesc&) = delete;

  // --- Virtual operations, in slot order ---

  virtual void SetDataType(std::uint16_t Value);
  virtual void SetSize(std::int32_t Value);
  virtual Variant GetValue();
  // The value is null when it is Empty or Null.
  virtual void SetValue(const Variant& Value);
  virtual bool GetNull();
  virtual void SetNull(bool Value);

  const std::string& GetName() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TParamType GetParamType() const { return FParamType; }
  void SetParamType(TParamType Value) { FParamType = Value; }
  std::uint16_t GetDataType() const { return FDataType; }

protected:
  std::string FName;                   // without the leading colon
  std::uint16_t FDataType = dtUnknown; // internal data type code (MemData.h)
  TParamType FParamType = ptUnknown;
  std::int32_t FSize = 0; // bytes, for string types
  Variant FValue;
  bool FIsNull = true; // a new description has no value: it is Empty, hence null
};

// The descriptions of a command, in order; owns them.
class TParamDescs : public TList<std::unique_ptr<TParamDesc>> {
public:
  // The first description whose name equals Name, both upper-cased by the
  // locale's rules; null when none.
  TParamDesc* FindParam(const std::string& Name) const;
};

// --- Driver objects ------------------------------------------------------------------

class TCRCommand;
class TCRRecordSet;

// A driver's session. The connection component writes the credentials before
// Connect, which sets Connected.
class TCRConnection {
public:
  TCRConnection() = default;
  virtual ~TCRConnection() = default;

  TCRConnection(const TCRConnection&) = delete;
  TCRConnection& operator=(const TCRConnection&) = delete;

  // --- Virtual operations, in slot order ---

  // Logs on with Username, Password and Server; the components pass an empty
  // ConnectString.
  virtual void Connect(const std::string& ConnectString) = 0;
  virtual void Disconnect() = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Mark a point in the open transaction and undo the work done after it; the
  // work before the mark stays pending. A commit or rollback ends every mark.
  virtual void Savepoint(const std::string& Name) = 0;
  virtual void RollbackToSavepoint(const std::string& Name) = 0;
  // Accepts prAutoCommit.
  virtual bool SetProp(int Prop, const TPropValue& Value);
  // Accepts no code.
  virtual bool GetProp(int Prop, TPropValue& Value);
  // Accepts no code.
  virtual bool SetEventProp(int Prop, const TEventProp& Handler);
  // A new command or record set bound to this connection.
  virtual std::unique_ptr<TCRCommand> CreateCommand() = 0;
  virtual std::unique_ptr<TCRRecordSet> CreateRecordSet() = 0;

  bool GetConnected() const { return FConnected; }
  const std::string& Username() const { return FUsername; }
  void SetUsername(const std::string& Value) { FUsername = Value; }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value) { FPassword = Value; }
  const std::string& Server() const { return FServer; }
  void SetServer(const std::string& Value) { FServer = Value; }
  // Commit after each successful statement that is not a query; a command
  // commits only when its own AutoCommit is on as well.
  bool AutoCommit() const { return FAutoCommit; }

protected:
  bool FConnected = false; // set by the driver when logged on
  std::string FUsername;
  std::string FPassword;
  std::string FServer; // net service name
  bool FAutoCommit = false;
};

// One SQL text prepared and executed by the driver. An execute reports its
// completion through the prAfterExecute handler.
class TCRCommand {
public:
  TCRCommand() = default;
  virtual ~TCRCommand() = default;

  TCRCommand(const TCRCommand&) = delete;
  TCRCommand& operator=(const TCRCommand&) = delete;

  // --- Virtual operations, in slot order ---

  virtual void Prepare() = 0;
  virtual void UnPrepare() = 0;
  virtual bool GetPrepared() = 0;
  // The components always pass 1.
  virtual void Execute(int Iters) = 0;
  virtual void SetConnection(TCRConnection* Value);
  virtual void SetSQL(const std::string& Value);
  // One of the cs* states above.
  virtual std::uint8_t GetCursorState() = 0;
  // Appends a new description and returns it; drivers make their own kind.
  virtual TParamDesc* AddParam();
  // Accepts prAutoCommit.
  virtual bool SetProp(int Prop, const TPropValue& Value);
  // Answers prScanParams with false: the base leaves the parameters to the
  // components.
  virtual bool GetProp(int Prop, TPropValue& Value);
  // Accepts prAfterExecute.
  virtual bool SetEventProp(int Prop, const TEventProp& Handler);

  void ClearParams() { FParams->Clear(); }
  int ParamCount() const { return FParams->Count(); }
  TParamDesc* Params(int Index) const { return FParams->Items(Index).get(); }
  TParamDescs& Params() { return *FParams; }
  // Null when none; names compare as TParamDescs::FindParam does.
  TParamDesc* FindParam(const std::string& Name) const { return FParams->FindParam(Name); }

  TCRConnection* Connection() const { return FConnection; }
  const std::string& SQL() const { return FSQL; }
  bool AutoCommit() const { return FAutoCommit; }

protected:
  TCRConnection* FConnection = nullptr; // not owned
  std::string FSQL;                     // the text as sent to the driver
  std::unique_ptr<TParamDescs> FParams = std::make_unique<TParamDescs>();
  bool FAutoCommit = false;
  TBoolEvent FAfterExecute; // called with true when an execute succeeded
};

// A record store that takes its rows from its command. Opening executes the
// command and fetches the first block (or every row with FetchAll); moving
// forward past the last fetched row fetches the next block, skipping records
// the filter hides, until a fetch brings nothing. In UniDirectional mode each
// block replaces the one before, so nothing before it can be reached.
//
// The command is made by the driver's CreateCommand, which no base constructor
// can reach: GetCommand makes it on first use, and a driver's constructor calls
// GetCommand to have it from the start.
class TCRRecordSet : public TMemData {
public:
  TCRRecordSet() = default;
  // Closes while this class's overrides are still reached, then frees the
  // command.
  ~TCRRecordSet() override;

  void InternalPrepare() override;   // the command's Prepare
  void InternalUnPrepare() override; // the command's UnPrepare
  // The record store's open, then ExecCommand.
  void InternalOpen() override;
  void GetNextRecord(void* RecBuf) override;
  void GetPriorRecord(void* RecBuf) override;
  // The end is past the last row the statement yields, not the last one
  // fetched so far: the rows still to come are fetched first.
  void SetToEnd() override;
  // Through GetNextRecord, which knows the fetch and the one-block mode.
  bool LocateFirst(const std::function<bool(void* RecBuf)>& Matches, void* RecBuf) override;

  // --- Virtual operations added, in slot order ---

  // Makes the driver's command and attaches it with SetCommand.
  virtual void CreateCommand() = 0;
  virtual void SetCommand(std::unique_ptr<TCRCommand> Value);
  // Executes once, then fetches all rows with FetchAll, else one block.
  virtual void ExecCommand();
  // Fetches until a fetch brings nothing.
  virtual void FetchAll();
  // Whether the statement yields rows; the base cannot tell.
  virtual bool RowsReturn();
  virtual void SetConnection(TCRConnection* Value);
  virtual void SetSQL(const std::string& Value);
  // Accepts prUniDirectional, prFetchRows and prFetchAll.
  virtual bool SetProp(int Prop, const TPropValue& Value);
  // Accepts no code.
  virtual bool GetProp(int Prop, TPropValue& Value);
  // Accepts prAfterExecFetch, prAfterFetchAll and prOnFetch.
  virtual bool SetEventProp(int Prop, const TEventProp& Handler);

  TCRCommand* GetCommand();

protected:
  std::unique_ptr<TCRCommand> FCommand;
  bool FUniDirectional = false; // keep only the current block; no moving backwards
  std::int32_t FFetchRows = 25; // rows per fetch block
  bool FFetchAll = false;       // ExecCommand fetches every row
  TBoolEvent FAfterExecFetch;   // Result: the execute and first fetch succeeded
  TNotifyHandler FAfterFetchAll;
  TBoolEvent FOnFetch; // Before: true before a fetch block, false after it
};
