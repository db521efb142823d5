// The second half of TOCICommand: describe, define, fetch, close.

#include "dataaccess/oracle/OraClassesCommand.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParamAttr.h"
#include "framework/base/SysUtils.h"

#include <string>

namespace {

// Character columns of this many bytes and more are memos unless the caller
// asks for long strings.
constexpr ub2 LongStringSize = 256;
// Digits of a NUMBER of any precision, as text.
constexpr std::uint16_t NumberDigits = 38;
// Characters of a ROWID as text.
constexpr std::uint16_t RowIdLength = 18;
// The record slot of a value kept outside the record: a memo's or blob's
// pieces, an object, a REF, a cursor, a LOB or a file.
constexpr std::uint32_t PointerSlot = sizeof(void*);

// How much longer a date gets in text than its format: month and day names
// are wider than the picture that stands for them.
std::uint16_t DateTextLength(const std::string& DateFormat) {
  const std::string Upper = UpperCase(DateFormat);
  std::size_t Length = Upper.size();
  if (Upper.find("MONTH") != std::string::npos) Length += 7;
  if (Upper.find("DAY") != std::string::npos) Length += 9;
  return static_cast<std::uint16_t>(Length);
}

// The internal type of a column whose record slot points to its value; 0 for
// a column of another type.
std::uint16_t PointerSlotType(ub2 Type) {
  switch (Type) {
  case SQLT_LNG:
    return dtMemo;
  case SQLT_LBI:
    return dtBlob;
  case SQLT_REF:
    return dtReference;
  case SQLT_CLOB:
    return dtOraClob;
  case SQLT_BLOB:
    return dtOraBlob;
  case SQLT_BFILEE:
    return dtBFile;
  case SQLT_CFILEE:
    return dtCFile;
  case SQLT_RSET:
    return dtCursor;
  default:
    return dtUnknown;
  }
}

} // namespace

// --- Describe ------------------------------------------------------------------------------

bool TOCICommand::Describe(int FieldNo, TFieldDesc& Field, bool LongStrings) {
  CheckOCI();
  CheckActive();
  if (FOCICallStyle == OCI73) return Describe7(FieldNo, Field, LongStrings);
  auto& oci = OCIEntryPoints;
  OCIStmt* const Statement = CursorRef()->GetOCIStmt();
  OCIError* const Error = ErrorHandle();
  TBusyScope Busy(*FOCIConnection);

  ub4 Count = 0;
  Check(oci.OCIAttrGet(Statement, OCI_HTYPE_STMT, &Count, nullptr, OCI_ATTR_PARAM_COUNT, Error));
  if (FieldNo < 1 || Count < static_cast<ub4>(FieldNo)) return false;
  OCIParam* Param = nullptr;
  Check(oci.OCIParamGet(Statement, OCI_HTYPE_STMT, Error, reinterpret_cast<void**>(&Param),
                        static_cast<ub4>(FieldNo)));
  Field.Name = ParamText(Param, OCI_ATTR_NAME);
  const auto Type = ParamValue<ub2>(Param, OCI_ATTR_DATA_TYPE);
  const auto DataSize = ParamValue<ub2>(Param, OCI_ATTR_DATA_SIZE);
  Field.ActualFieldNo = static_cast<std::uint16_t>(FieldNo);
  if (Type == SQLT_NTY || Type == SQLT_REF) {
    const std::string Name = ParamText(Param, OCI_ATTR_SCHEMA_NAME) + "." + ParamText(Param, OCI_ATTR_TYPE_NAME);
    TOraType* ObjectType = ::GetOraType(FOCIConnection->GetSvcCtx(), Name);
    Field.SetObjectType(ObjectType);
    ObjectType->Release();
  }
  sb2 Precision = 0;
  sb1 Scale = 0;
  if (Type == SQLT_NUM) {
    Precision = ParamValue<sb2>(Param, OCI_ATTR_PRECISION);
    if (!FFieldsAsString) Scale = ParamValue<sb1>(Param, OCI_ATTR_SCALE);
  }
  DescribeType(Field, Type, DataSize, Precision, Scale, LongStrings);
  Field.Required = ParamValue<ub1>(Param, OCI_ATTR_IS_NULL) == 0;
  return true;
}

void TOCICommand::DescribeType(TFieldDesc& Field, ub2 Type, ub2 DataSize, sb2 Precision, sb2 Scale,
                               bool LongStrings) const {
  Field.DataType = dtUnknown;
  Field.SubDataType = 0;
  Field.Length = 0;
  Field.Scale = 0;
  Field.Fixed = false;
  if (const std::uint16_t DataType = PointerSlotType(Type); DataType != dtUnknown) {
    Field.DataType = DataType;
    Field.Size = PointerSlot;
  } else if (Type == SQLT_NUM) {
    DescribeNumber(Field, Precision, Scale);
  } else {
    DescribeValue(Field, Type, DataSize, LongStrings);
  }
}

void TOCICommand::DescribeNumber(TFieldDesc& Field, sb2 Precision, sb2 Scale) const {
  if (FFieldsAsString) {
    Field.DataType = dtString;
    Field.Length = Precision < 1 ? NumberDigits : static_cast<std::uint16_t>(Precision);
    Field.Size = Field.Length + 1u;
    return;
  }
  Field.Length = static_cast<std::uint16_t>(Precision);
  Field.Scale = static_cast<std::uint16_t>(Scale < 0 ? -Scale : Scale);
  const bool Integer = Scale == 0 && Precision > 0 && Precision < 10;
  Field.DataType = Integer ? dtInteger : dtFloat;
  Field.Size = Integer ? sizeof(std::int32_t) : sizeof(double);
}

// The types whose value sits in the record itself, numbers aside.
void TOCICommand::DescribeValue(TFieldDesc& Field, ub2 Type, ub2 DataSize, bool LongStrings) const {
  switch (Type) {
  case SQLT_CHR:
  case SQLT_AFC:
    Field.Length = DataSize;
    Field.Fixed = Type == SQLT_AFC;
    if (DataSize < LongStringSize || LongStrings) {
      Field.DataType = dtString;
      Field.Size = DataSize + 1u;
    } else {
      Field.DataType = dtMemo;
      Field.SubDataType = 1;
      Field.Size = PointerSlot;
    }
    return;
  case SQLT_RID:
  case SQLT_RDD:
    Field.DataType = dtString;
    Field.Length = RowIdLength;
    Field.Size = RowIdLength + 1u;
    return;
  case SQLT_DAT:
    if (FFieldsAsString) {
      Field.DataType = dtString;
      Field.Length = DateTextLength(FOCIConnection->DateFormat());
      Field.Size = Field.Length + 1u;
    } else {
      Field.DataType = dtDate;
      Field.Size = OraDateSize;
    }
    return;
  case SQLT_BIN:
    Field.DataType = dtString;
    Field.Length = static_cast<std::uint16_t>(2 * DataSize);
    Field.Size = Field.Length + 1u;
    return;
  case SQLT_OSL:
    Field.DataType = dtLabel;
    Field.Size = DataSize;
    return;
  case SQLT_NTY:
    Field.DataType = Field.ObjectType()->DataType;
    Field.Size = PointerSlot;
    return;
  default:
    RaiseError("Unknown data type");
  }
}

// --- Define --------------------------------------------------------------------------------

void TOCICommand::Define(TFieldDesc& Field, void* Buffer, sb2* Indicator) {
  CheckOCI();
  if (FOCICallStyle == OCI73) {
    Define7(Field, Buffer, Indicator, 0, 0);
    return;
  }
  const ub2 Type = GetOraType(Field.DataType, Field.SubDataType);
  const sb4 Size = Field.SubDataType == 1 ? Field.Length + 1 : static_cast<sb4>(Field.Size);
  const bool IsObject = IsInstanceType(Field.DataType);
  auto& oci = OCIEntryPoints;
  OCIError* const Error = ErrorHandle();
  OCIDefine* DefineHandle = nullptr;
  TBusyScope Busy(*FOCIConnection);
  Check(oci.OCIDefineByPos(CursorRef()->GetOCIStmt(), &DefineHandle, Error, Field.ActualFieldNo,
                           IsObject ? nullptr : Buffer, Size, Type, Indicator, nullptr, nullptr, OCI_DEFAULT));
  if (Field.DataType == dtString && FOCIConnection->CharsetId() != 0) {
    ub2 CharsetId = FOCIConnection->CharsetId();
    Check(oci.OCIAttrSet(DefineHandle, OCI_HTYPE_DEFINE, &CharsetId, 0, OCI_ATTR_CHARSET_ID, Error));
  }
  if (IsObject) {
    const auto* ObjectType = static_cast<TOraType*>(Field.ObjectType());
    Check(oci.OCIDefineObject(DefineHandle, Error, ObjectType->TDO, static_cast<void**>(Buffer), nullptr, nullptr,
                              nullptr));
  }
  Field.DefineHandle = DefineHandle;
}

void TOCICommand::DefineArray(TFieldDesc& Field, void* Buffer, sb2* Indicator, ub4 BufSkip, ub4 IndSkip) {
  if (FOCICallStyle == OCI73) {
    Define7(Field, Buffer, Indicator, BufSkip, IndSkip);
    return;
  }
  Define(Field, Buffer, Indicator);
  TBusyScope Busy(*FOCIConnection);
  Check(OCIEntryPoints.OCIDefineArrayOfStruct(static_cast<OCIDefine*>(Field.DefineHandle), ErrorHandle(),
                                              BufSkip, IndSkip, 0, 0));
}

void TOCICommand::DefineDynamic(TFieldDesc& Field, void* Context, OCICallbackDefine Callback) {
  CheckOCI80();
  auto& oci = OCIEntryPoints;
  OCIError* const Error = ErrorHandle();
  OCIDefine* DefineHandle = nullptr;
  TBusyScope Busy(*FOCIConnection);
  Check(oci.OCIDefineByPos(CursorRef()->GetOCIStmt(), &DefineHandle, Error, Field.ActualFieldNo, nullptr,
                           MaxLongValueSize, GetOraType(Field.DataType, Field.SubDataType), nullptr, nullptr,
                           nullptr, OCI_DYNAMIC_FETCH));
  Check(oci.OCIDefineDynamic(DefineHandle, Error, Context, Callback));
  Field.DefineHandle = DefineHandle;
}

// --- Fetch ---------------------------------------------------------------------------------

int TOCICommand::Fetch(int Rows) {
  CheckActive();
  if (FOCICallStyle == OCI73) return Fetch7(Rows);
  CheckOCI80();
  auto& oci = OCIEntryPoints;
  OCIStmt* const Statement = CursorRef()->GetOCIStmt();
  OCIError* const Error = ErrorHandle();
  ub4 Count = 0;
  {
    TBusyScope Busy(*FOCIConnection);
    const sword Status = oci.OCIStmtFetch(Statement, Error, static_cast<ub4>(Rows), OCI_FETCH_NEXT, OCI_DEFAULT);
    try {
      RaiseCallbackError();
      if (Status != OCI_NO_DATA) Check(Status);
    } catch (...) {
      // The rows before the one that failed arrived and the cursor goes on
      // after them: they are this call's, not the next one's. The count is
      // read only now, as a call before the check would clear the error.
      if (oci.OCIAttrGet(Statement, OCI_HTYPE_STMT, &Count, nullptr, OCI_ATTR_ROW_COUNT, Error) ==
          OCI_SUCCESS)
        FFetchedRows = static_cast<std::int32_t>(Count);
      throw;
    }
    Check(oci.OCIAttrGet(Statement, OCI_HTYPE_STMT, &Count, nullptr, OCI_ATTR_ROW_COUNT, Error));
    if (Status == OCI_NO_DATA) Cancel();
  }
  return CountFetched(Count);
}

// The count is cumulative; the difference is what this call brought, the
// rows that came with the end of the data included.
int TOCICommand::CountFetched(ub4 Count) {
  const auto Fetched = static_cast<int>(Count - static_cast<ub4>(FFetchedRows));
  FFetchedRows = static_cast<std::int32_t>(Count);
  if (GetCursorState() < csFetching) SetCursorState(csFetching);
  return Fetched;
}

sword TOCICommand::FetchPiece() {
  CheckActive();
  if (FOCICallStyle == OCI73) return FetchPiece7();
  CheckOCI80();
  sword Status;
  {
    TBusyScope Busy(*FOCIConnection);
    Status = OCIEntryPoints.OCIStmtFetch(CursorRef()->GetOCIStmt(), ErrorHandle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT);
  }
  RaiseCallbackError();
  if (Status == OCI_NO_DATA)
    SetCursorState(csFetched);
  else if (Status != OCI_NEED_DATA)
    Check(Status);
  if (GetCursorState() < csFetching) SetCursorState(csFetching);
  return Status;
}

bool TOCICommand::IsEndOfData(sword Status) const {
  return Status == (FOCICallStyle == OCI73 ? V2NoDataFound : OCI_NO_DATA);
}

void TOCICommand::GetPieceInfo(void*& Handle, ub1& InOut, ub4& Iteration, ub4& Index, ub1& Piece) {
  CheckOCI();
  ub4 HandleType = 0;
  ub1 Asked = 0;
  if (FOCICallStyle == OCI73) {
    TBusyScope Busy(*FOCIConnection);
    void* Context = nullptr;
    Check(OCIEntryPoints.ogetpi(CursorRef()->GetCDA(), &Asked, &Context, &Iteration, &Index));
    Handle = nullptr;
    InOut = 0;
  } else {
    TBusyScope Busy(*FOCIConnection);
    Check(OCIEntryPoints.OCIStmtGetPieceInfo(CursorRef()->GetOCIStmt(), ErrorHandle(), &Handle, &HandleType, &InOut,
                                             &Iteration, &Index, &Asked));
  }
  Piece = Asked == OCI_FIRST_PIECE || Asked == OCI_NEXT_PIECE ? Asked : OCI_ONE_PIECE;
}

void TOCICommand::SetPieceInfo(void* Handle, ub4 HandleType, sb2* Indicator, ub4& Length, void* Buffer,
                               ub1 Piece) {
  CheckOCI();
  TBusyScope Busy(*FOCIConnection);
  if (FOCICallStyle == OCI73) {
    Check(OCIEntryPoints.osetpi(CursorRef()->GetCDA(), Piece, Buffer, &Length));
    return;
  }
  Check(OCIEntryPoints.OCIStmtSetPieceInfo(Handle, HandleType, ErrorHandle(), Buffer, &Length, Piece, Indicator,
                                           nullptr));
}

void TOCICommand::Cancel() {
  CheckActive();
  if (FOCICallStyle == OCI73) Cancel7();
  SetCursorState(csFetched);
}

// Another holder of the cursor (a cursor parameter or field) keeps its
// statement; only the last one frees it.
void TOCICommand::Close() {
  CheckActive();
  TExecLockScope Lock(*this);
  if (CursorRef()->OCICallStyle() == OCI73) {
    Close7();
    return;
  }
  if (FOCIConnection != nullptr) {
    TBusyScope Busy(*FOCIConnection);
    CursorRef()->FreeCursor();
  } else {
    CursorRef()->FreeCursor();
  }
  SetCursorState(csInactive);
}
