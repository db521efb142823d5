/*
 * Formats data-access events into trace texts and routes them to the process-wide monitor
 * component and to a replaceable debug window. The trace routines of TDASQLMonitorClass look up
 * the global monitor, which the first constructed TCustomDASQLMonitor registers and its destructor
 * clears. Statement events join the trimmed SQL, the monitor's object handles and the parameter
 * lines, and Notify hands the text with its flag to OnSQL. The debug window goes through
 * DebugWindowService, which falls back to a default that shows nothing until a service is
 * installed.
 */
#include "dataaccess/core/DASQLMonitor.h"

#include "dataaccess/core/DBAccess.h"
#include "framework/base/DateTime.h"
#include "framework/base/SysUtils.h"

#include <cstdint>
#include <string>
#include <utility>

namespace {

// Set only in the monitor constructor and cleared only by that same monitor's destructor;
// GetMonitor reads it for every trace routine.
TCustomDASQLMonitor* GlobalMonitor = nullptr;
// Null means DebugWindowService returns the built-in default.
TDebugWindowService* InstalledDebugWindow = nullptr;

// A function-local static, so the default exists on its first use.
TDebugWindowService& DefaultDebugWindow() {
  static TDebugWindowService Service;
  return Service;
}

// Only a TDAStatementClient has Debug; any other component, or a null pointer, yields false.
bool HasDebug(const TComponent* Obj) {
  const auto* Client = dynamic_cast<const TDAStatementClient*>(Obj);
  return Client && Client->Debug();
}

// For a component named Query1 this gives "Query1$" followed by its address as 16 hexadecimal
// digits.
std::string Handle(const TComponent* Obj) {
  return Obj->Name() + "$" + IntToHex(reinterpret_cast<std::uintptr_t>(Obj), 16);
}

// Any other direction yields "", which makes ParamLineHead leave the direction out.
std::string DirectionText(TParamType Direction) {
  switch (Direction) {
  case ptInput:
    return "IN";
  case ptOutput:
    return "OUT";
  case ptInputOutput:
    return "IN/OUT";
  default:
    return "";
  }
}

} // namespace

TDebugWindowService& DebugWindowService() {
  return InstalledDebugWindow ? *InstalledDebugWindow : DefaultDebugWindow();
}

// Returns the previous pointer, so a caller can restore it later.
TDebugWindowService* SetDebugWindowService(TDebugWindowService* Service) {
  return std::exchange(InstalledDebugWindow, Service);
}

// --- Monitor class ----------------------------------------------------------------

TCustomDASQLMonitor* TDASQLMonitorClass::GetMonitor() const {
  return GlobalMonitor;
}

std::string TDASQLMonitorClass::GetCaption() const {
  return "DataAccess";
}

// A null parameter list gives empty text, which ShowDebug and TraceStatement then leave out.
std::string TDASQLMonitorClass::GetParamsText(const TParams* Params) const {
  std::string Text;
  if (!Params) return Text;
  for (int i = 0; i < Params->Count(); ++i) {
    const TParam& Param = *Params->Items(i);
    Text += ParamLineHead(Param, ParamTypeText(Param)) + " = " + ParamValueText(Param) + " \r\n";
  }
  return Text;
}

// An input Integer parameter ID gives ":ID (Integer,IN)"; with no type text and direction OUT,
// ":ID (OUT)"; with neither, just ":ID".
std::string TDASQLMonitorClass::ParamLineHead(const TParam& Param, const std::string& Type) {
  const std::string Direction = DirectionText(Param.ParamType());
  std::string Head = ":" + Param.Name();
  if (!Type.empty() || !Direction.empty())
    Head += " (" + Type + (!Type.empty() && !Direction.empty() ? "," : "") + Direction + ")";
  return Head;
}

std::string TDASQLMonitorClass::ParamTypeText(const TParam& Param) {
  switch (Param.DataType()) {
  case ftUnknown:
    return "Unknown";
  case ftString:
  case ftFixedChar:
    // The length is that of the value's text, not a declared size.
    return "String[" + std::to_string(Param.AsString().size()) + "]";
  case ftInteger:
    return "Integer";
  case ftFloat:
    return "Float";
  case ftCurrency:
    return "Currency";
  case ftDate:
  case ftDateTime:
    return "Date";
  case ftBlob:
    return "Blob";
  case ftMemo:
    return "Memo";
  case ftCursor:
    return "Cursor";
  default:
    return "";
  }
}

std::string TDASQLMonitorClass::ParamValueText(const TParam& Param) {
  // Null is checked before the type, so a null blob shows "<NULL>", not its length.
  if (Param.IsNull()) return "<NULL>";
  switch (Param.DataType()) {
  case ftDate:
    return DateTimeToStr(Param.AsDateTime());
  case ftBlob:
  case ftMemo:
    return "<BLOB:" + std::to_string(Param.AsString().size()) + ">";
  case ftCursor:
    return "<CURSOR>";
  case ftBoolean:
    return "<BOOLEAN>";
  case ftString:
  case ftFixedChar:
  case ftDateTime:
    // Date-times are quoted as their string text, while ftDate goes through DateTimeToStr
    // unquoted.
    return "'" + Param.AsString() + "'";
  default:
    return Param.AsString();
  }
}

void TDASQLMonitorClass::ShowDebug(TComponent* Obj, const std::string& SQL, const std::string& Kind,
                                   const TParams* Params) const {
  // For example "DataAccess Debug: Form1.Query1  [Execute]"; the owner part is dropped when Obj
  // has no owner.
  std::string Caption = GetCaption() + " Debug: ";
  if (Obj->Owner()) Caption += Obj->Owner()->Name() + ".";
  Caption += Obj->Name();
  if (!Kind.empty()) Caption += "  [" + Kind + "]";
  std::string Text = SQL;
  const std::string ParamsText = GetParamsText(Params);
  if (!ParamsText.empty()) Text += "\r\n" + ParamsText;
  DebugWindowService().ShowDebugWindow(Caption, Text);
}

void TDASQLMonitorClass::SQLPrepare(TComponent* Obj, const std::string& SQL, bool AutoPrepared,
                                    const TParams* Params) const {
  // A prepare done inside an execute shows no window, because the execute shows it.
  TraceStatement(Obj, SQL, Params, "SQL Prepare", "Prepare", !AutoPrepared, tfPrepare);
}

void TDASQLMonitorClass::SQLExecute(TComponent* Obj, const std::string& SQL, const std::string& Caption,
                                    const TParams* Params) const {
  // An empty caption uses "Execute" both in the event text and as the window's kind.
  if (Caption.empty()) {
    TraceStatement(Obj, SQL, Params, "SQL Execute", "Execute", true, tfExecute);
    return;
  }
  TraceStatement(Obj, SQL, Params, "SQL Execute [" + Caption + "]", Caption, true, tfExecute);
}

void TDASQLMonitorClass::DBConnect(TCustomDAConnection* Connection) const {
  TraceConnection(Connection, "Connect: ", tfConnect);
}

void TDASQLMonitorClass::DBDisconnect(TCustomDAConnection* Connection) const {
  TraceConnection(Connection, "Disconnect: ", tfConnect);
}

void TDASQLMonitorClass::DBCommit(TCustomDAConnection* Connection) const {
  TraceConnection(Connection, "Commit: ", tfTransact);
}

void TDASQLMonitorClass::DBRollback(TCustomDAConnection* Connection) const {
  TraceConnection(Connection, "Rollback: ", tfTransact);
}

void TDASQLMonitorClass::DBError(const Exception& E) const {
  TCustomDASQLMonitor* Monitor = GetMonitor();
  if (!Monitor || !Monitor->Active()) return;
  // An error has no component, so the sender carries only the exception.
  Monitor->Notify({nullptr, &E}, "Error: " + E.Message(), tfError);
}

void TDASQLMonitorClass::TraceStatement(TComponent* Obj, const std::string& SQL, const TParams* Params,
                                        const std::string& Event, const std::string& Kind, bool MayShowDebug,
                                        TOraTraceFlag Flag) const {
  const std::string Statement = Trim(SQL);
  TCustomDASQLMonitor* Monitor = GetMonitor();
  // Without any monitor no event is sent, and the window depends only on the component's Debug.
  if (!Monitor) {
    if (MayShowDebug && HasDebug(Obj)) ShowDebug(Obj, Statement, Kind, Params);
    return;
  }
  // An inactive monitor suppresses both the window and the event.
  if (!Monitor->Active()) return;
  if (MayShowDebug && Monitor->WantsDebugWindow(Obj)) ShowDebug(Obj, Statement, Kind, Params);
  std::string Text = Event + Monitor->GetObjectHandles(Obj) + ": " + Statement;
  // Trimming drops the last line's trailing " \r\n".
  if (Params && Params->Count() > 0) Text += "\r\n" + Trim(GetParamsText(Params));
  Monitor->Notify({Obj}, Text, Flag);
}

void TDASQLMonitorClass::TraceConnection(TCustomDAConnection* Connection, const std::string& Event,
                                         TOraTraceFlag Flag) const {
  TCustomDASQLMonitor* Monitor = GetMonitor();
  if (!Monitor || !Monitor->Active()) return;
  Monitor->Notify({Connection},
                  Event + Connection->Username() + "@" + Connection->Server() +
                      Monitor->GetObjectHandles(Connection),
                  Flag);
}

// --- Monitor component ------------------------------------------------------------

TCustomDASQLMonitor::TCustomDASQLMonitor(TComponent* AOwner) : TComponent(AOwner) {
  // A later monitor never becomes global, even after the first one is destroyed.
  if (!GlobalMonitor) GlobalMonitor = this;
}

TCustomDASQLMonitor::~TCustomDASQLMonitor() {
  if (GlobalMonitor == this) GlobalMonitor = nullptr;
}

// One class object, shared by every monitor component.
const TDASQLMonitorClass& TCustomDASQLMonitor::MonitorClass() {
  static const TDASQLMonitorClass Class;
  return Class;
}

std::string TCustomDASQLMonitor::GetObjectHandles(const TComponent* Obj) const {
  if (!(FOptions & moHandled)) return "";
  std::string Handles = " [" + Handle(Obj);
  const auto* Client = dynamic_cast<const TDAStatementClient*>(Obj);
  if (Client && Client->Connection()) Handles += "; " + Handle(Client->Connection());
  return Handles + "]";
}

bool TCustomDASQLMonitor::WantsDebugWindow(const TComponent* Obj) const {
  // With moDialog alone every component gets the window; with moDialog and moCustom only those
  // whose Debug is set.
  return (FOptions & moDialog) && (!(FOptions & moCustom) || HasDebug(Obj));
}

void TCustomDASQLMonitor::Notify(const TSQLEventSender& Sender, const std::string& Text, TOraTraceFlag Flag) {
  // With no handler assigned the event is dropped.
  if (OnSQL) OnSQL(Sender, Text, Flag);
}
