#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesRecordSet.h"
#include "dataaccess/oracle/OraError.h"
#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint16_t OCI7MaxStringSize = 2000;
constexpr std::uint16_t OCI8MaxStringSize = 4000;
constexpr int SuccessWithCompilationError = 24344;
// Errors after which the server side of the session is gone: killed session,
// not logged on, end of file on the channel.
bool IsLostConnectionError(int Number) {
  return Number == 28 || Number == 1012 || Number == 3113;
}

OraText* AsOraText(const std::string& Text) {
  return reinterpret_cast<OraText*>(const_cast<char*>(Text.c_str()));
}

} // namespace

TOCIConnection::TOCIConnection() {
  FAutoCommit = true;
}

// Also frees the handles a failed logon kept, which Disconnect does not see:
// it does nothing for a connection that is not connected.
TOCIConnection::~TOCIConnection() {
  try {
    Disconnect();
  } catch (...) {
    // Nobody is left to keep a session that would not log off.
  }
  try {
    FreeSession();
  } catch (...) {
    // An unloaded client leaves only the stubs, which raise.
  }
}

// --- Logon and logoff ----------------------------------------------------------------------

void TOCIConnection::Connect(const std::string& /*ConnectString*/) {
  if (FConnected) return;
  if (!OCIInited) InitOCI();
  if (FOCICallStyle == 0) FOCICallStyle = ::OCICallStyle;
  FOCICallStyleCommand = FOCICallStyle;
  FConnectionLost = false;
  if (FOCICallStyle == OCI73)
    ConnectOCI7();
  else if (FOCICallStyle == OCI80)
    ConnectOCI8();
  else
    RaiseError("OCI is not inizialized");
  FConnected = true;
}

void TOCIConnection::ConnectOCI7() {
  if (!FLDA) FLDA = std::make_unique<Lda_Def>();
  if (!FHDA) FHDA = std::make_unique<ub1[]>(HDA_SIZE);
  std::fill_n(FHDA.get(), HDA_SIZE, 0);
  try {
    Check(OCIEntryPoints.olog(FLDA.get(), FHDA.get(), AsOraText(FUsername), -1, AsOraText(FPassword), -1,
                              AsOraText(FServer), -1, OCI_LM_DEF));
  } catch (...) {
    FLDA.reset();
    FHDA.reset();
    throw;
  }
  if (FThreadSafety && !IsOCI7Threaded()) InitOCI7Threads(true);
  FMaxStringSize = OCI7MaxStringSize;
}

void TOCIConnection::ConnectOCI8() {
  auto& OCI = OCIEntryPoints;
  OCIError* const Error = ErrorHandle();
  if (!FSvcCtx)
    Check(OCI.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&FSvcCtx), OCI_HTYPE_SVCCTX, 0, nullptr));
  if (!FServerHandle)
    Check(
        OCI.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&FServerHandle), OCI_HTYPE_SERVER, 0, nullptr));
  if (!FSessionHandle)
    Check(OCI.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&FSessionHandle), OCI_HTYPE_SESSION, 0,
                             nullptr));

  bool Attached = false;
  try {
    Check(OCI.OCIServerAttach(FServerHandle, Error, AsOraText(FServer), static_cast<sb4>(FServer.size()),
                              OCI_DEFAULT));
    Attached = true;
    Check(OCI.OCIAttrSet(FSvcCtx, OCI_HTYPE_SVCCTX, FServerHandle, 0, OCI_ATTR_SERVER, Error));
    ub4 Credentials = OCI_CRED_EXT;
    if (!FUsername.empty()) {
      Check(OCI.OCIAttrSet(FSessionHandle, OCI_HTYPE_SESSION, AsOraText(FUsername),
                           static_cast<ub4>(FUsername.size()), OCI_ATTR_USERNAME, Error));
      Check(OCI.OCIAttrSet(FSessionHandle, OCI_HTYPE_SESSION, AsOraText(FPassword),
                           static_cast<ub4>(FPassword.size()), OCI_ATTR_PASSWORD, Error));
      Credentials = OCI_CRED_RDBMS;
    }
    Check(OCI.OCISessionBegin(FSvcCtx, Error, FSessionHandle, Credentials, OCI_DEFAULT));
    Check(OCI.OCIAttrSet(FSvcCtx, OCI_HTYPE_SVCCTX, FSessionHandle, 0, OCI_ATTR_SESSION, Error));

    // The banner's first seven characters: "Oracle7" names an Oracle 7 server.
    OraText Banner[8] = {};
    Check(OCI.OCIServerVersion(FSvcCtx, Error, Banner, sizeof Banner, OCI_HTYPE_SVCCTX));
    const bool Oracle7 = Banner[6] == '7';
    FMaxStringSize = Oracle7 ? OCI7MaxStringSize : OCI8MaxStringSize;
    if (HasCallStyle(PossibleOCICallStyles, OCI73)) {
      if (Oracle7) FOCICallStyleCommand = OCI73;
    } else if (FCharsetId > 0) {
      Check(OCI.OCIAttrSet(FSvcCtx, OCI_HTYPE_SVCCTX, &FCharsetId, 0, OCI_ATTR_CHARSET_ID, Error));
    }
  } catch (...) {
    // The detach and the frees report nothing: the logon's own error is the one
    // the caller needs.
    if (Attached) OCI.OCIServerDetach(FServerHandle, Error, OCI_DEFAULT);
    FreeSession();
    throw;
  }
}

void TOCIConnection::Disconnect() {
  if (!FConnected) return;
  if (FConnectionLost) {
    Logoff(false);
  } else {
    try {
      Logoff(true);
    } catch (...) {
      // A logoff that finds the session gone still ends it here, so that the
      // next Connect starts afresh; any other failure keeps it connected.
      if (!FConnectionLost) throw;
    }
  }
  FreeSession();
}

// Unchecked calls only try to release the server's side of a session that is
// already lost.
void TOCIConnection::Logoff(bool Checked) {
  auto& OCI = OCIEntryPoints;
  auto Call = [&](sword Status) {
    if (Checked) Check(Status);
  };
  if (FOCICallStyle == OCI73) {
    Call(OCI.ologof(FLDA.get()));
    return;
  }
  try {
    Call(OCI.OCISessionEnd(FSvcCtx, ErrorHandle(), FSessionHandle, OCI_DEFAULT));
  } catch (...) {
    // A session end that finds the connection lost leaves the server attached;
    // the session is freed next, so detach it unchecked first. An OnError
    // handler may have freed the session already.
    if (FConnectionLost && FServerHandle) OCI.OCIServerDetach(FServerHandle, ErrorHandle(), OCI_DEFAULT);
    throw;
  }
  Call(OCI.OCIServerDetach(FServerHandle, ErrorHandle(), OCI_DEFAULT));
}

void TOCIConnection::FreeSession() {
  auto& OCI = OCIEntryPoints;
  if (FSessionHandle) OCI.OCIHandleFree(FSessionHandle, OCI_HTYPE_SESSION);
  if (FServerHandle) OCI.OCIHandleFree(FServerHandle, OCI_HTYPE_SERVER);
  if (FSvcCtx) OCI.OCIHandleFree(FSvcCtx, OCI_HTYPE_SVCCTX);
  FSessionHandle = nullptr;
  FServerHandle = nullptr;
  FSvcCtx = nullptr;
  FLDA.reset();
  FHDA.reset();
  FConnected = false;
}

void TOCIConnection::SetOCICallStyle(std::uint8_t Value) {
  if (Value == FOCICallStyle) return;
  Disconnect();
  FOCICallStyle = Value;
}

// --- Transactions and break ----------------------------------------------------------------

void TOCIConnection::StartTransaction() {
  Commit();
}

void TOCIConnection::Commit() {
  if (!FConnected) return;
  TBusyScope Lock(*this);
  if (FOCICallStyle == OCI73)
    Check(OCIEntryPoints.ocom(FLDA.get()));
  else
    Check(OCIEntryPoints.OCITransCommit(FSvcCtx, ErrorHandle(), OCI_DEFAULT));
}

void TOCIConnection::Rollback() {
  if (!FConnected) return;
  if (FOCICallStyle == OCI73)
    Check(OCIEntryPoints.orol(FLDA.get()));
  else
    Check(OCIEntryPoints.OCITransRollback(FSvcCtx, ErrorHandle(), OCI_DEFAULT));
}

void TOCIConnection::Savepoint(const std::string& Name) {
  ExecuteWithoutCommit("SAVEPOINT " + Name);
}

void TOCIConnection::RollbackToSavepoint(const std::string& Name) {
  ExecuteWithoutCommit("ROLLBACK TO SAVEPOINT " + Name);
}

void TOCIConnection::ExecuteWithoutCommit(const std::string& SQL) {
  const std::unique_ptr<TCRCommand> Command = CreateCommand();
  Command->SetSQL(SQL);
  Command->SetProp(prAutoCommit, false);
  Command->Execute(1);
}

void TOCIConnection::BreakExec() {
  if (!FConnected) return;
  if (FOCICallStyle == OCI73)
    Check(OCIEntryPoints.obreak(FLDA.get()));
  else
    Check(OCIEntryPoints.OCIBreak(FSvcCtx, ErrorHandle()));
}

void TOCIConnection::BreakUnchecked() {
  if (!FConnected) return;
  if (FOCICallStyle == OCI73)
    OCIEntryPoints.obreak(FLDA.get());
  else
    OCIEntryPoints.OCIBreak(FSvcCtx, ErrorHandle());
}

// --- Properties -----------------------------------------------------------------------------

bool TOCIConnection::SetProp(int Prop, const TPropValue& Value) {
  switch (Prop) {
  case prThreadSafety:
    FThreadSafety = Value.AsBoolean();
    return true;
  case prCharsetId:
    FCharsetId = Value.AsWord();
    if (FConnected && PossibleOCICallStyles == CallStyleBit(OCI80))
      Check(OCIEntryPoints.OCIAttrSet(FSvcCtx, OCI_HTYPE_SVCCTX, &FCharsetId, 0, OCI_ATTR_CHARSET_ID,
                                      ErrorHandle()));
    return true;
  case prDateFormat:
    FDateFormat = Value.AsString();
    return true;
  default:
    return TCRConnection::SetProp(Prop, Value);
  }
}

bool TOCIConnection::GetProp(int Prop, TPropValue& Value) {
  if (Prop != prMaxStringSize) return TCRConnection::GetProp(Prop, Value);
  Value = TPropValue(FMaxStringSize);
  return true;
}

bool TOCIConnection::SetEventProp(int Prop, const TEventProp& Handler) {
  if (Prop != prOnError) return TCRConnection::SetEventProp(Prop, Handler);
  OnError = Handler.AsErrorEvent();
  return true;
}

std::unique_ptr<TCRCommand> TOCIConnection::CreateCommand() {
  auto Command = std::make_unique<TOCICommand>();
  Command->SetConnection(this);
  return Command;
}

std::unique_ptr<TCRRecordSet> TOCIConnection::CreateRecordSet() {
  auto RecordSet = std::make_unique<TOCIRecordSet>();
  RecordSet->SetConnection(this);
  return RecordSet;
}

// --- Error check -----------------------------------------------------------------------------

void TOCIConnection::Check(sword Status) {
  Check(Status, FOCICallStyle);
}

void TOCIConnection::Check(sword Status, std::uint8_t CallStyle) {
  if (Status == OCI_SUCCESS) return;
  std::string Text;
  int Number;
  if (CallStyle == OCI73) {
    // The version 2 code of ORA-00001 is looked up as -1.
    const sword Code = Status == V2UniqueConstraint ? -1 : Status;
    OraText Buffer[OraErrorTextSize] = {};
    OCIEntryPoints.oerhms(FLDA.get(), static_cast<sb2>(Code), Buffer, OraErrorTextSize);
    Text = OraErrorBufferText(Buffer);
    Number = std::abs(Code);
  } else if (CallStyle == OCI80) {
    Number = GetOraError(Status, Text, ErrorHandle());
    if (Status == OCI_SUCCESS_WITH_INFO && Number != SuccessWithCompilationError) return;
  } else {
    RaiseError("OCI is not inizialized");
  }
  RaiseCheckedError(Number, TrimRight(Text));
}

void TOCIConnection::RaiseCheckedError(int Number, const std::string& Text) {
  FLastError = Number;
  if (IsLostConnectionError(Number)) FConnectionLost = true;
  EOraError Error(Number, Text);
  bool Fail = true;
  if (OnError) OnError(Error, Fail);
  if (Fail) throw Error;
  Abort();
}

void TOCIConnection::CheckOCI() const {
  CheckCallStyle(FOCICallStyle);
}

void TOCIConnection::CheckOCI80() const {
  CheckCallStyle80(FOCICallStyle);
}

OCIError* TOCIConnection::ErrorHandle() const {
  return hOCIError();
}

OCISvcCtx* TOCIConnection::GetSvcCtx() const {
  CheckOCI80();
  return FSvcCtx;
}

// The area is filled once per session: the service context it stands for does
// not change while connected.
Lda_Def* TOCIConnection::GetLDA() {
  if (FOCICallStyle == OCI73) return FLDA.get();
  CheckOCI80();
  if (!FLDA) {
    auto Area = std::make_unique<Lda_Def>();
    Check(OCIEntryPoints.OCISvcCtxToLda(FSvcCtx, ErrorHandle(), Area.get()));
    FLDA = std::move(Area);
  }
  return FLDA.get();
}

// --- Busy lock -----------------------------------------------------------------------------

void TOCIConnection::Busy() {
  if (FThreadSafety) FBusy.Enter();
}

void TOCIConnection::Release() {
  if (FThreadSafety) FBusy.Leave();
}
