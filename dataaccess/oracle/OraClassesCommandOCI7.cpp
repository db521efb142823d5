// The OCI 7 half of TOCICommand: the statement lives in a cursor data area
// (Cda_Def) opened on the connection's logon data area, and every outcome is
// read from the area's version 2 return codes and counts.

#include "dataaccess/oracle/OraClassesCommand.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "framework/base/Dialogs.h"
#include "framework/base/Exceptions.h"
#include "framework/win/MainThread.h"
#include "framework/win/System.h"

#include <cstring>

namespace {

// The buffer an output piece no parameter takes is read into.
constexpr ub4 ScratchPieceSize = 100;

// A box the execute goes on after; from a worker it is shown on the main
// thread.
void Warn(const std::string& Text) {
  auto Show = [Text] { MessageDlg(Text, mtWarning, mbOK, "Warning"); };
  if (IsMainThread())
    Show();
  else
    PostToMainThread(Show);
}

bool IsLong(const TOraParamDesc& Param) {
  return (Param.GetDataType() == dtBlob || Param.GetDataType() == dtMemo) && !Param.GetIsTable();
}

// The client's buffer for a column name.
constexpr sb4 ColumnNameSize = 50;
// Scale -1: the client's default conversion of a number.
constexpr sword DefaultScale = -1;

OraText* AsOraText(const std::string& Text) {
  return reinterpret_cast<OraText*>(const_cast<char*>(Text.c_str()));
}

} // namespace

// The area's parse-error offset is read before the check: a parse that fails
// is where it tells where. A cursor that did not parse is closed again, so
// that the command can be prepared anew.
void TOCICommand::Prepare7(const std::string& Text) {
  auto& oci = OCIEntryPoints;
  Cda_Def* const Area = CursorRef()->GetCDA();
  sword Status;
  {
    TBusyScope Busy(*FOCIConnection);
    Status = oci.oopen(Area, FOCIConnection->GetLDA(), nullptr, -1, -1, nullptr, -1);
  }
  Check(Status);
  SetCursorState(csOpen);

  {
    TBusyScope Busy(*FOCIConnection);
    Status = oci.oparse(Area, AsOraText(Text), static_cast<sb4>(Text.size() + 1), 0, 2);
  }
  FErrorOffset = Area->ParseErrorOffset;
  if (Status != OCI_SUCCESS) {
    {
      TBusyScope Busy(*FOCIConnection);
      oci.oclose(Area);
    }
    CursorRef()->FreeCursor();
    SetCursorState(csInactive);
    Check(Status);
  }
  FSQLType = Area->FunctionType;
  SetCursorState(csParsed);
}

void TOCICommand::BindParam7(TOraParamDesc& Param, ub2 Type, void* Value, sb4 Size) {
  const std::uint16_t DataType = Param.GetDataType();
  CheckArrayLength(Param);
  auto& oci = OCIEntryPoints;
  Cda_Def* const Area = CursorRef()->GetCDA();
  const std::string Name = ":" + Param.GetName();
  // A LONG or LONG RAW value goes in and comes out in pieces at the execute.
  if ((DataType == dtBlob || DataType == dtMemo) && !Param.GetIsTable()) {
    Param.SetActualLength(1);
    Check(oci.obindps(Area, OCI7_PIECEWISE, AsOraText(Name), -1, nullptr, MaxLongValueSize, Type, 0,
                      Param.GetIndicatorPtr(), nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0));
    return;
  }
  if (!Param.GetIsTable()) {
    Param.SetActualLength(1);
    Check(oci.obndrv(Area, AsOraText(Name), -1, static_cast<ub1*>(Value), Size, Type, DefaultScale,
                     Param.GetIndicatorPtr(), nullptr, -1, -1));
    return;
  }
  Param.SetActualLength(static_cast<ub4>(Param.GetTableLength()));
  Check(oci.obindps(Area, OCI7_ARRAY_OF_STRUCT, AsOraText(Name), -1, static_cast<ub1*>(Value), Size, Type, 0,
                    Param.GetIndicatorPtr(), nullptr, nullptr, Size, sizeof(sb2), 0, 0,
                    Param.GetActualLength(), Param.GetActualLengthPtr(), nullptr, 0, 0));
}

// The piece requests of piecewise transfer, and a non-blocking call still
// running, are statuses the caller goes on with; any other failure is raised
// with the parse-error offset the area reports.
sword TOCICommand::InternalExecute7() {
  Cda_Def* const Area = CursorRef()->GetCDA();
  sword Status;
  {
    TBusyScope Busy(*FOCIConnection);
    Status = OCIEntryPoints.oexn(Area, FIters, 0);
  }
  if (Status == V2NeedInputPiece || Status == V2NeedOutputPiece || Status == V2StillExecuting) return Status;
  if (Status != OCI_SUCCESS) {
    FErrorOffset = Area->ParseErrorOffset;
    Check(Status);
  }
  FRowsProcessed = static_cast<std::int32_t>(Area->RowsProcessed);
  return Status;
}

// The types OCI 8 added (ROWID descriptors, labels, objects, REFs, LOBs,
// files, result sets) do not come from an OCI 7 describe.
bool TOCICommand::Describe7(int FieldNo, TFieldDesc& Field, bool LongStrings) {
  sb4 DataSize = 0, DisplaySize = 0;
  sb2 Type = 0, Precision = 0, Scale = 0, NullOk = 0;
  sb1 Name[ColumnNameSize] = {};
  sb4 NameLength = ColumnNameSize;
  sword Status;
  {
    TBusyScope Busy(*FOCIConnection);
    Status = OCIEntryPoints.odescr(CursorRef()->GetCDA(), FieldNo, &DataSize, &Type, Name, &NameLength,
                                   &DisplaySize, &Precision, &Scale, &NullOk);
  }
  if (Status == V2NotInSelectList) return false;
  Check(Status);
  Field.Name.assign(reinterpret_cast<const char*>(Name), static_cast<std::size_t>(NameLength));
  Field.ActualFieldNo = static_cast<std::uint16_t>(FieldNo);
  if (Type >= static_cast<sb2>(SQLT_RDD) || Type == static_cast<sb2>(SQLT_OSL)) {
    Field.DataType = dtUnknown;
    RaiseError("Unknown data type");
  }
  DescribeType(Field, static_cast<ub2>(Type), static_cast<ub2>(DataSize), Precision, Scale, LongStrings);
  Field.Required = NullOk == 0;
  return true;
}

void TOCICommand::Define7(TFieldDesc& Field, void* Buffer, sb2* Indicator, ub4 BufSkip, ub4 IndSkip) {
  const ub2 Type = GetOraType(Field.DataType, Field.SubDataType);
  const sb4 Size = Field.SubDataType == 1 ? Field.Length + 1 : static_cast<sb4>(Field.Size);
  auto& oci = OCIEntryPoints;
  Cda_Def* const Area = CursorRef()->GetCDA();
  auto* const Value = static_cast<ub1*>(Buffer);
  TBusyScope Busy(*FOCIConnection);
  if (BufSkip == 0)
    Check(oci.odefin(Area, Field.ActualFieldNo, Value, Size, Type, DefaultScale, Indicator, nullptr, -1, -1,
                     nullptr, nullptr));
  else
    Check(oci.odefinps(Area, OCI7_ARRAY_OF_STRUCT, Field.ActualFieldNo, Value, Size, Type, 0, Indicator,
                       nullptr, 0, 0, nullptr, nullptr, static_cast<sb4>(BufSkip), static_cast<sb4>(IndSkip),
                       0, 0));
}

int TOCICommand::Fetch7(int Rows) {
  Cda_Def* const Area = CursorRef()->GetCDA();
  ub4 Count;
  {
    TBusyScope Busy(*FOCIConnection);
    const sword Status = OCIEntryPoints.ofen(Area, Rows);
    Count = Area->RowsProcessed;
    if (Status != V2NoDataFound) {
      try {
        Check(Status);
      } catch (...) {
        // The rows before the one that failed arrived and are this call's.
        FFetchedRows = static_cast<std::int32_t>(Count);
        throw;
      }
    }
    if (Status == V2NoDataFound) Cancel();
  }
  return CountFetched(Count);
}

sword TOCICommand::FetchPiece7() {
  sword Status;
  {
    TBusyScope Busy(*FOCIConnection);
    Status = OCIEntryPoints.ofen(CursorRef()->GetCDA(), 1);
  }
  if (Status == V2NoDataFound)
    Cancel();
  else if (Status != V2NeedOutputPiece)
    Check(Status);
  if (GetCursorState() < csFetching) SetCursorState(csFetching);
  return Status;
}

void TOCICommand::Cancel7() {
  TBusyScope Busy(*FOCIConnection);
  Check(OCIEntryPoints.ocan(CursorRef()->GetCDA()));
}

// The area goes (when this is its last holder) also when the client refuses
// to close it: the command is inactive either way. Without a connection
// there is no session to close it on.
void TOCICommand::Close7() {
  sword Status = OCI_SUCCESS;
  if (FOCIConnection != nullptr) {
    TBusyScope Busy(*FOCIConnection);
    Status = OCIEntryPoints.oclose(CursorRef()->GetCDA());
  }
  CursorRef()->FreeCursor();
  SetCursorState(csInactive);
  Check(Status);
}

void TOCICommand::DefineDynamic(TFieldDesc& Field, void* Buffer, sb2* Indicator) {
  CheckOCI73();
  TBusyScope Busy(*FOCIConnection);
  Check(OCIEntryPoints.odefinps(CursorRef()->GetCDA(), OCI7_PIECEWISE, Field.ActualFieldNo,
                                static_cast<ub1*>(Buffer), MaxLongValueSize,
                                GetOraType(Field.DataType, Field.SubDataType), 0, Indicator, nullptr, 0, 0,
                                nullptr, nullptr, 0, 0, 0, 0));
}

// Inputs first, in parameter order: each not-null LONG parameter the
// statement reads sends its pieces when the server asks for one; then the
// outputs receive theirs. A request no parameter answers gets empty last
// pieces (input) or a scratch buffer (output) until the server moves on.
sword TOCICommand::TransferPieces7(sword Status) {
  TPieceRequest Request;
  for (int i = 0; i < ParamCount(); ++i) {
    TOraParamDesc& P = *Param(i);
    if (!IsLong(P) || P.GetNull() || (P.GetParamType() != ptInput && P.GetParamType() != ptInputOutput))
      continue;
    if (Status != V2NeedInputPiece) {
      Warn("Too many Input params");
      break;
    }
    Request = AskedPiece();
    TBlob* Blob = P.GetBlob();
    QV_ASSERT(Blob != nullptr, "OraClasses");
    Status = SendPieces(*Blob, Request);
  }
  if (Status == V2NeedInputPiece) {
    Warn("Not enough Input params");
    TBlob Empty;
    while (Status == V2NeedInputPiece) {
      Request = AskedPiece();
      Status = SendPieces(Empty, Request);
    }
  }
  for (int i = 0; i < ParamCount(); ++i) {
    TOraParamDesc& P = *Param(i);
    if (!IsLong(P) || (P.GetParamType() != ptOutput && P.GetParamType() != ptInputOutput)) continue;
    if (Status != V2NeedOutputPiece) {
      Warn("Too many Output params");
      break;
    }
    // An output parameter without a value yet gets one to receive it.
    if (P.GetBlob() == nullptr) {
      auto* Blob = new TBlob;
      P.SetObject(Blob);
      Blob->Release();
    }
    Request = AskedPiece();
    Status = ReceivePieces(*P.GetBlob(), Request, OCI_HTYPE_BIND, nullptr,
                           [this] { return InternalExecute(OCI_DEFAULT); });
  }
  if (Status == V2NeedOutputPiece) {
    Warn("Not enough Output params");
    char Scratch[ScratchPieceSize];
    while (Status == V2NeedOutputPiece) {
      AskedPiece();
      ub4 Length = ScratchPieceSize;
      SetPieceInfo(nullptr, OCI_HTYPE_BIND, nullptr, Length, Scratch, OCI_LAST_PIECE);
      Status = InternalExecute(OCI_DEFAULT);
    }
  }
  return Status;
}
