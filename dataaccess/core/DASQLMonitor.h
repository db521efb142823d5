#pragma once
// The SQL monitor: tracing of what the data-access components do (prepare,
// execute, connect, disconnect, commit, rollback, errors).
//
// Components never talk to a monitor component. They call the trace routines
// of the monitor class their connection names (SQLMonitorClass, DBAccess.h),
// here TDASQLMonitorClass. The routines format the event and hand it to the
// global monitor, the first monitor component created in the process:
//
//   EVENT       TEXT                                                  OnSQL FLAG
//   prepare     "SQL Prepare" handles ": " statement                   tfPrepare
//   execute     "SQL Execute" [" [" caption "]"] handles ": " statement tfExecute
//   connect     "Connect: " user "@" server handles                    tfConnect
//   disconnect  "Disconnect: " user "@" server handles                 tfConnect
//   commit      "Commit: " user "@" server handles                     tfTransact
//   rollback    "Rollback: " user "@" server handles                   tfTransact
//   error       "Error: " message                                      tfError
//
// The statement is the trimmed SQL text followed, when there are parameters,
// by CR LF and the parameter text (GetParamsText, trimmed). The handles are
// empty unless the monitor's Options hold moHandled (GetObjectHandles).
// An inactive monitor reports nothing.
//
// Debug window: before a statement runs (a prepare only when it is not part
// of an execute), the routines show it in the debug window when moDialog is
// set and either moCustom is not set or the component's Debug is; without any
// monitor, when the component's Debug is set. The window itself is a service
// (TDebugWindowService) that the user-interface layer installs.
//
// There is no link to an outside monitor program here: the trace flags that
// such a program would set stay 0 and nothing is sent.

#include "framework/base/Component.h"
#include "framework/base/Exceptions.h"
#include "framework/data/Params.h"

#include <cstdint>
#include <functional>
#include <string>

class TCustomDAConnection;
class TCustomDASQLMonitor;

enum TMonitorOption : unsigned {
  moDialog = 1,     // the debug window may be shown
  moSQLMonitor = 2, // events go to the outside monitor program
  moCustom = 4,     // only components whose Debug is set get the debug window
  moHandled = 8,    // event texts carry object handles
};
using TMonitorOptions = unsigned; // a set of TMonitorOption

// The kind of event OnSQL reports.
enum TOraTraceFlag {
  tfPrepare = 0,
  tfExecute = 1,
  tfError = 3,
  tfConnect = 5,  // connect and disconnect
  tfTransact = 6, // commit and rollback
};

// Bits of the trace flags: the events the outside monitor program asks for.
constexpr std::uint16_t tbPrepare = 1;
constexpr std::uint16_t tbExecute = 2;
constexpr std::uint16_t tbError = 8;
constexpr std::uint16_t tbConnect = 32;
constexpr std::uint16_t tbTransact = 64;
constexpr std::uint16_t tbParams = 1024; // parameter texts of prepare and execute

// What an OnSQL event is about: the traced component or connection, or, for
// an error event, the exception, so that a handler can read its class and code
// (an EDAError's ErrorCode). Exactly one of the two is set.
struct TSQLEventSender {
  TPersistent* Object = nullptr;
  const Exception* Error = nullptr;
};

using TOnSQLEvent =
    std::function<void(const TSQLEventSender& Sender, const std::string& Text, TOraTraceFlag Flag)>;

// Shows a statement in a modal debug window (a read-only text under a "Close"
// button) and returns when the user closes it. The default shows nothing.
class TDebugWindowService {
public:
  virtual ~TDebugWindowService() = default;
  virtual void ShowDebugWindow(const std::string& Caption, const std::string& Text) {}
};

// The installed service; by default one that shows nothing.
TDebugWindowService& DebugWindowService();
// Installs a service (not owned; it must outlive its use) and returns the
// previous one; nullptr restores the default.
TDebugWindowService* SetDebugWindowService(TDebugWindowService* Service);

// The class-level side of a monitor class: the trace routines. A monitor
// component class names its class object through a static MonitorClass().
// Obj is the traced statement component; its Debug and its connection are
// read when it is a TDAStatementClient (DBAccess.h).
class TDASQLMonitorClass {
public:
  virtual ~TDASQLMonitorClass() = default;

  // --- Virtual operations, in slot order ---

  // The global monitor; null when none exists.
  virtual TCustomDASQLMonitor* GetMonitor() const;
  // The component family's name in the debug window's caption: "DataAccess".
  virtual std::string GetCaption() const;
  // One line per parameter: ":" name [" (" type ["," direction] ")"] " = "
  // value " \r\n". Type texts: Unknown, String[<length of the value text>],
  // Integer, Float, Currency, Date (dates and date-times), Blob, Memo, Cursor;
  // none for other types. Directions: IN, OUT, IN/OUT. Values: <NULL>,
  // <BLOB:length>, <CURSOR>, <BOOLEAN>, strings and date-times quoted, a date
  // as the locale's date-time text, others as their text.
  virtual std::string GetParamsText(const TParams* Params) const;
  // The debug window for Obj's statement; Kind names the operation.
  virtual void ShowDebug(TComponent* Obj, const std::string& SQL, const std::string& Kind,
                         const TParams* Params) const;

  // --- Trace routines ---

  // AutoPrepared: the prepare is part of an execute, which shows the window.
  void SQLPrepare(TComponent* Obj, const std::string& SQL, bool AutoPrepared, const TParams* Params) const;
  // Caption names the execute in the text and the debug window ("Refresh").
  void SQLExecute(TComponent* Obj, const std::string& SQL, const std::string& Caption,
                  const TParams* Params) const;
  void DBConnect(TCustomDAConnection* Connection) const;
  void DBDisconnect(TCustomDAConnection* Connection) const;
  void DBCommit(TCustomDAConnection* Connection) const;
  void DBRollback(TCustomDAConnection* Connection) const;
  void DBError(const Exception& E) const;

protected:
  // The event of a connection: Event, user "@" server, handles. A derived
  // monitor class reports its own connection events through it.
  void TraceConnection(TCustomDAConnection* Connection, const std::string& Event, TOraTraceFlag Flag) const;
  // The start of a parameter's line: ":" name, then " (" Type ["," direction]
  // ")" unless both are empty.
  static std::string ParamLineHead(const TParam& Param, const std::string& Type);
  // The type and value texts of GetParamsText, for a derived monitor class
  // that knows more types.
  static std::string ParamTypeText(const TParam& Param);
  static std::string ParamValueText(const TParam& Param);

private:
  void TraceStatement(TComponent* Obj, const std::string& SQL, const TParams* Params,
                      const std::string& Event, const std::string& Kind, bool MayShowDebug,
                      TOraTraceFlag Flag) const;
};

// A monitor component: holds what the user chose (Active, Options) and the
// OnSQL handler. The first one created is the global monitor until it is
// destroyed; a later one never becomes global.
class TCustomDASQLMonitor : public TComponent {
public:
  // Active, Options [moDialog, moSQLMonitor, moCustom].
  explicit TCustomDASQLMonitor(TComponent* AOwner);
  ~TCustomDASQLMonitor() override;

  static const TDASQLMonitorClass& MonitorClass();

  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  TMonitorOptions Options() const { return FOptions; }
  void SetOptions(TMonitorOptions Value) { FOptions = Value; }
  // The trace bits the outside monitor program asked for: 0 without one.
  std::uint16_t TraceFlags() const { return FTraceFlags; }

  // Empty unless moHandled: " [" name "$" address, then, for a statement
  // component with a connection, "; " its name "$" its address, then "]".
  // Addresses are 16 upper-case hexadecimal digits.
  std::string GetObjectHandles(const TComponent* Obj) const;

  TOnSQLEvent OnSQL;

private:
  friend class TDASQLMonitorClass;

  // moDialog, and moCustom only for a component whose Debug is set.
  bool WantsDebugWindow(const TComponent* Obj) const;
  void Notify(const TSQLEventSender& Sender, const std::string& Text, TOraTraceFlag Flag);

  bool FActive = true;
  std::uint16_t FTraceFlags = 0;
  TMonitorOptions FOptions = moDialog | moSQLMonitor | moCustom;
};

class TDASQLMonitor : public TCustomDASQLMonitor {
public:
  using TCustomDASQLMonitor::TCustomDASQLMonitor;
};
