#include "dataaccess/oracle/OraClassesCommand.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParser.h"
#include "framework/base/Exceptions.h"

#include <cstring>

namespace {

constexpr const char* Module = "OraClasses";

std::uint16_t FunctionCodeOf(ub2 StatementType) {
  switch (StatementType) {
  case OCI_STMT_SELECT:
    return SQLTypeSelect;
  case OCI_STMT_UPDATE:
    return SQLTypeUpdate;
  case OCI_STMT_DELETE:
    return SQLTypeDelete;
  case OCI_STMT_INSERT:
    return SQLTypeInsert;
  case OCI_STMT_BEGIN:
  case OCI_STMT_DECLARE:
    return SQLTypePLSQL;
  case 14:
  case 15:
    return SQLTypeNoBind;
  default:
    return 0;
  }
}

// The server reads lines ended by LF alone: CR LF becomes blank + LF, so that
// offsets into the text stay those of the caller's, and a lone CR becomes LF.
std::string ServerText(const std::string& SQL) {
  std::string Text = SQL;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r') continue;
    Text[i] = i + 1 < Text.size() && Text[i + 1] == '\n' ? ' ' : '\n';
  }
  return Text;
}

// A BLOB or CLOB parameter whose value moves between the client and the server
// after the execute.
bool TransfersLob(TOraParamDesc& Param) {
  return TOCICommand::IsLob(Param.GetDataType()) && Param.GetLob() != nullptr && !Param.GetNull();
}

// Whether the text holds FOR UPDATE, the clause with which a query locks the
// rows it reads. Text the lexer cannot read counts as locking: the count of
// changes it feeds may only err on the side of more.
bool LocksRows(const std::string& SQL) {
  try {
    TOraParser Parser(SQL.c_str());
    Parser.OmitComment = true;
    std::string Lexem;
    for (int Code; (Code = Parser.GetNext(Lexem)) != lcEnd;) {
      if (Code != lxFOR) continue;
      if (Parser.GetNext(Lexem) == lxUPDATE) return true;
      Parser.Back();
    }
    return false;
  } catch (const Exception&) {
    return true;
  }
}

} // namespace

TOCICommand::TOCICommand() : FCursor(new TOraCursor), FCursorRef(FCursor), FOCICallStyle(::OCICallStyle) {
  FAutoCommit = true;
}

TOCICommand::~TOCICommand() {
  StopWorker();
  try {
    if (GetCursorState() != csInactive) Close();
  } catch (...) {
    // A client unloaded or a session lost: the statement goes with the cursor.
  }
  if (!IsOwnCursor()) CursorRef()->Release();
  FCursor->Release();
}

// --- Driver command ------------------------------------------------------------------------

void TOCICommand::Prepare() {
  CheckSession();
  TExecLockScope Lock(*this);
  CheckInactive();
  FOCICallStyle = FOCIConnection->OCICallStyleCommand();
  CheckOCI();
  CursorRef()->SetOCICallStyle(FOCICallStyle);
  FSQLType = 0;
  FErrorOffset = 0;
  FLocksRows = LocksRows(FSQL);
  CursorRef()->AllocCursor();

  const std::string Text = ServerText(FSQL);
  if (FOCICallStyle == OCI73) {
    Prepare7(Text);
    SetCursorState(csPrepared);
    return;
  }
  OCIStmt* Statement = CursorRef()->GetOCIStmt();
  sword Status;
  {
    TBusyScope Busy(*FOCIConnection);
    Status = OCIEntryPoints.OCIStmtPrepare(Statement, ErrorHandle(),
                                           reinterpret_cast<const OraText*>(Text.c_str()),
                                           static_cast<ub4>(Text.size() + 1), OCI_NTV_SYNTAX, OCI_DEFAULT);
  }
  Check(Status);
  ub2 StatementType = 0;
  Check(OCIEntryPoints.OCIAttrGet(Statement, OCI_HTYPE_STMT, &StatementType, nullptr, OCI_ATTR_STMT_TYPE,
                                  ErrorHandle()));
  FSQLType = FunctionCodeOf(StatementType);
  SetCursorState(csPrepared);
}

void TOCICommand::UnPrepare() {
  Close();
}

bool TOCICommand::GetPrepared() {
  return GetCursorState() >= csPrepared;
}

void TOCICommand::Execute(int Iters) {
  if (GetCursorState() == csExecuting) return;
  FIters = Iters;
  if (FNonBlocking) {
    ExecuteOnWorker();
    return;
  }
  DoExecute();
  EndExecute(true);
}

void TOCICommand::SetConnection(TCRConnection* Value) {
  if (Value == FConnection) return;
  if (GetCursorState() != csInactive) Close();
  TCRCommand::SetConnection(Value);
  FOCIConnection = dynamic_cast<TOCIConnection*>(Value);
  QV_ASSERT(Value == nullptr || FOCIConnection != nullptr, Module);
}

void TOCICommand::SetSQL(const std::string& Value) {
  if (Value == FSQL) return;
  TCRCommand::SetSQL(Value);
  if (FScanParams)
    ScanParams();
  else
    ClearParams();
}

std::uint8_t TOCICommand::GetCursorState() {
  return CursorRef()->State();
}

TParamDesc* TOCICommand::AddParam() {
  FParams->Add(std::make_unique<TOraParamDesc>());
  return FParams->Last().get();
}

bool TOCICommand::SetProp(int Prop, const TPropValue& Value) {
  switch (Prop) {
  case prScanParams:
    FScanParams = Value.AsBoolean();
    return true;
  case prNonBlocking:
    FNonBlocking = Value.AsBoolean();
    return true;
  case prFieldsAsString:
    FFieldsAsString = Value.AsBoolean();
    return true;
  default:
    return TCRCommand::SetProp(Prop, Value);
  }
}

bool TOCICommand::GetProp(int Prop, TPropValue& Value) {
  switch (Prop) {
  case prScanParams:
    Value = FScanParams;
    return true;
  case prSQLType:
    Value = FSQLType;
    return true;
  case prRowsProcessed: {
    const std::int32_t Fetched = FFetchedRows;
    Value = Fetched < 1 ? FRowsProcessed.load() : Fetched;
    return true;
  }
  case prErrorOffset:
    Value = FErrorOffset;
    return true;
  default:
    return TCRCommand::GetProp(Prop, Value);
  }
}

TOraParamDesc* TOCICommand::Param(int Index) const {
  return static_cast<TOraParamDesc*>(Params(Index));
}

// --- Execute -------------------------------------------------------------------------------

sword TOCICommand::InternalExecute(ub4 Mode) {
  CheckActive();
  TExecLockScope Lock(*this);
  const std::uint8_t OldState = GetCursorState();
  SetCursorState(csExecuting);
  sword Status = OCI_SUCCESS;
  try {
    if (FOCICallStyle == OCI73) {
      // A query is described without running it: nothing to do here.
      if (Mode != OCI_DESCRIBE_ONLY) Status = InternalExecute7();
    } else {
      auto& oci = OCIEntryPoints;
      OCIStmt* const Statement = CursorRef()->GetOCIStmt();
      const ub4 Iterations = FSQLType == SQLTypeSelect ? 0 : static_cast<ub4>(FIters);
      {
        TBusyScope Busy(*FOCIConnection);
        Status = oci.OCIStmtExecute(FOCIConnection->GetSvcCtx(), Statement, ErrorHandle(), Iterations, 0,
                                    nullptr, nullptr, Mode);
      }
      RaiseCallbackError();
      if (Status != OCI_SUCCESS && Status != OCI_NEED_DATA) {
        Check(Status);
        // A success with information the check let pass is a success.
        Status = OCI_SUCCESS;
      }
      if (FSQLType == 0)
        Check(
            oci.OCIAttrGet(Statement, OCI_HTYPE_STMT, &FSQLType, nullptr, OCI_ATTR_SQLFNCODE, ErrorHandle()));
      if (Status == OCI_SUCCESS && Mode != OCI_DESCRIBE_ONLY) {
        ub4 Rows = 0;
        Check(oci.OCIAttrGet(Statement, OCI_HTYPE_STMT, &Rows, nullptr, OCI_ATTR_ROW_COUNT, ErrorHandle()));
        FRowsProcessed = static_cast<std::int32_t>(Rows);
      }
    }
  } catch (...) {
    if (Mode != OCI_DESCRIBE_ONLY) NoteChange();
    if (GetCursorState() != csInactive) SetCursorState(OldState);
    EndInternalExecute();
    throw;
  }
  if (Mode != OCI_DESCRIBE_ONLY) NoteChange();
  if (Mode == OCI_DESCRIBE_ONLY) {
    SetCursorState(OldState);
  } else {
    SetCursorState(csExecuted);
    for (int i = 0; i < ParamCount(); ++i)
      if (Param(i)->GetDataType() == dtCursor && Param(i)->GetCursor() != nullptr)
        Param(i)->GetCursor()->SetState(csExecuted);
  }
  EndInternalExecute();
  return Status;
}

// A statement that failed is counted too: it may have done part of its work.
void TOCICommand::NoteChange() {
  if (FSQLType != SQLTypeSelect || FLocksRows) FOCIConnection->NoteChange();
}

// Whatever the execute's outcome. The offset of a parse error is read without
// a check: on the error path a second error would hide the first.
void TOCICommand::EndInternalExecute() {
  if (FOCICallStyle == OCI80 && OCIVersion == OCI81 && FOCIConnection->GetConnected())
    OCIEntryPoints.OCIAttrGet(CursorRef()->GetOCIStmt(), OCI_HTYPE_STMT, &FErrorOffset, nullptr,
                              OCI_ATTR_PARSE_ERROR_OFFSET, ErrorHandle());
  FFetchedRows = 0;
}

sword TOCICommand::Exec() {
  CheckLobDirections();
  sword Status = InternalExecute(OCI_DEFAULT);
  if (FOCICallStyle == OCI80)
    Status = PollPieces(Status);
  else if (Status != OCI_SUCCESS)
    Status = TransferPieces7(Status);
  if (Status != OCI_SUCCESS) return Status;
  // A LONG output came into pieces of PieceSize; their unused tails go.
  for (int i = 0; i < ParamCount(); ++i) {
    TOraParamDesc& P = *Param(i);
    const bool IsLong = P.GetDataType() == dtBlob || P.GetDataType() == dtMemo;
    if (IsLong && P.GetParamType() != ptInput && P.GetBlob() != nullptr) P.GetBlob()->Compress();
  }
  // An INSERT or UPDATE that wrote no row leaves an input locator naming what
  // it named before, maybe another row's LOB: writing through it would change
  // a row the statement never touched.
  const bool NoRowWritten = (FSQLType == SQLTypeInsert || FSQLType == SQLTypeUpdate) && FRowsProcessed == 0;
  for (int i = 0; i < ParamCount(); ++i) {
    TOraParamDesc& P = *Param(i);
    if (!TransfersLob(P)) continue;
    if (P.GetParamType() != ptInput)
      P.GetLob()->ReadLob();
    else if (!NoRowWritten)
      P.GetLob()->WriteLob();
  }
  if (FSQLType != SQLTypeSelect && FAutoCommit && FOCIConnection->AutoCommit()) FOCIConnection->Commit();
  return Status;
}

// A LOB goes one way after the execute: written for an input parameter, read
// for an output one. Any other direction is refused before the server runs
// the statement, which would otherwise have done its work with nowhere for
// the value to go.
void TOCICommand::CheckLobDirections() {
  for (int i = 0; i < ParamCount(); ++i) {
    TOraParamDesc& P = *Param(i);
    if (TransfersLob(P) && P.GetParamType() != ptInput && P.GetParamType() != ptOutput)
      RaiseError("Lob parameter should be Input or Output");
  }
}

// A statement this call prepared is closed again, also when the execute
// fails: left prepared, it would be run in place of a text set later.
void TOCICommand::DoExecute() {
  const bool PreparedHere = !GetPrepared();
  if (PreparedHere) Prepare();
  try {
    if (FSQLType != SQLTypeNoBind) BindParams();
    Exec();
  } catch (...) {
    FIters = 1;
    if (PreparedHere) {
      try {
        UnPrepare();
      } catch (...) {
        // The execute's error is the one to report.
      }
    }
    throw;
  }
  if (PreparedHere) UnPrepare();
  FIters = 1;
}

void TOCICommand::BreakExec() {
  if (GetCursorState() != csInactive && FOCIConnection != nullptr) FOCIConnection->BreakExec();
}

std::string TOCICommand::GetRowId() {
  // An area whose statement processed no row holds a ROWID of zeros, which
  // names no row.
  if (FOCICallStyle == OCI73) {
    const Cda_RowId& RowId = CursorRef()->GetCDA()->RowId;
    const bool None = RowId.ObjectNo == 0 && RowId.FileNo == 0 && RowId.BlockNo == 0 && RowId.RowNo == 0;
    return None ? std::string() : RowId7ToString(&RowId);
  }
  CheckOCI80();
  auto& oci = OCIEntryPoints;
  OCIRowid* RowId = nullptr;
  Check(oci.OCIDescriptorAlloc(hOCIEnv, reinterpret_cast<void**>(&RowId), OCI_DTYPE_ROWID, 0, nullptr));
  std::string Result;
  try {
    const sword Status = oci.OCIAttrGet(CursorRef()->GetOCIStmt(), OCI_HTYPE_STMT, RowId, nullptr,
                                        OCI_ATTR_ROWID, ErrorHandle());
    if (Status != OCI_NO_DATA) {
      Check(Status);
      Result = RowIdDescriptorText(RowId);
    }
  } catch (...) {
    oci.OCIDescriptorFree(RowId, OCI_DTYPE_ROWID);
    throw;
  }
  Check(oci.OCIDescriptorFree(RowId, OCI_DTYPE_ROWID));
  return Result;
}

// An 8.0 client keeps the ROWID in the descriptor, later ones point to it.
std::string TOCICommand::RowIdDescriptorText(const OCIRowid* RowId) {
  const auto* Bytes = reinterpret_cast<const ub1*>(RowId);
  if (OCIVersion == OCI80) return RowId80ToString(Bytes + RowIdDescriptorDataOffset);
  const ub1* Data = nullptr;
  std::memcpy(&Data, Bytes + RowIdDescriptorDataOffset, sizeof Data);
  return Data != nullptr ? RowId81ToString(Data) : std::string();
}

// --- State ---------------------------------------------------------------------------------

void TOCICommand::SetCursorState(std::uint8_t Value) {
  TExecLockScope Lock(*this);
  CursorRef()->SetState(Value);
}

void TOCICommand::SetCursorRef(TOraCursor* Value) {
  TExecLockScope Lock(*this);
  TOraCursor* const Old = CursorRef();
  if (Value == Old) return;
  if (Old != FCursor) Old->Release();
  if (Value == nullptr || Value == FCursor) {
    FCursorRef.store(FCursor, std::memory_order_release);
    return;
  }
  Value->AddRef();
  FOCICallStyle = Value->OCICallStyle();
  FFetchedRows = 0;
  FCursorRef.store(Value, std::memory_order_release);
}

bool TOCICommand::RowsReturn() {
  return FSQLType == SQLTypeSelect || (!IsOwnCursor() && GetCursorState() >= csExecuted);
}

void TOCICommand::CheckRowsReturn() {
  if (!RowsReturn()) RaiseError("SQL statement doesn't return rows");
}

void TOCICommand::CheckSession() const {
  if (FOCIConnection == nullptr) RaiseError("Session is not defined");
  if (!FOCIConnection->GetConnected()) RaiseError("Session is not connected");
}

void TOCICommand::CheckActive() {
  if (GetCursorState() == csInactive) RaiseError("Cursor must be opened");
}

void TOCICommand::CheckInactive() {
  if (GetCursorState() != csInactive) RaiseError("Cursor has been opened");
}

void TOCICommand::CheckOCI() const {
  CheckCallStyle(FOCICallStyle);
}

void TOCICommand::CheckOCI73() const {
  if (FOCICallStyle != OCI73) RaiseError("Need Oracle 7.3 Call Interface");
}

void TOCICommand::CheckOCI80() const {
  CheckCallStyle80(FOCICallStyle);
}

void TOCICommand::Check(sword Status) {
  if (Status == OCI_SUCCESS) return;
  if (FOCIConnection != nullptr)
    FOCIConnection->Check(Status, FOCICallStyle);
  else
    ::Check(Status, ErrorHandle());
}

OCIError* TOCICommand::ErrorHandle() const {
  return hOCIError();
}
