// The second half of TOCICommand: describe, define, fetch, close.

#include "dataaccess/oracle/OraClassesCommand.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParamAttr.h"
#include "framework/base/SysUtils.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Character columns of this many bytes and more are memos unless the caller
// asks for long strings.
constexpr ub2 LongStringSize = 256;
// The server writes a number as text (TO_CHAR without a format, and a
// character define of a NUMBER column) without a leading zero before the point
// (".5", "-.25") and with at most 40 characters after the sign. Up to 38 digits
// before the point, or 37 zeros after it, it writes the plain number; beyond
// either it writes a mantissa and an exponent,
// "-1.0000000000000000000000000000000000E-130": 41 characters with the sign.
constexpr std::uint16_t MaxNumberText = 41;
constexpr int MaxPlainDigits = 38;
// The scale the server describes for a NUMBER without precision and a FLOAT,
// whose precision then counts binary digits.
constexpr sb2 FloatingScale = -127;
// Characters of a ROWID as text.
constexpr std::uint16_t RowIdLength = 18;
// A value longer than its buffer is cut by the client, which still calls the
// fetch a success: with information (ORA-24345 on the error handle) under
// OCI 8, with a warning bit in the cursor data area under OCI 7 (whose code
// for it is ORA-01406). A cut value would pass for the whole one, so the
// fetch fails instead.
constexpr int CutValueError = 24345;
constexpr sword CutValueError7 = 1406;
constexpr ub1 CutValueWarning7 = 0x02;
// The record slot of a value kept outside the record: a memo's or blob's
// pieces, an object, a REF, a cursor, a LOB or a file.
constexpr std::uint32_t PointerSlot = sizeof(void*);

// Characters of the widest text of any value a NUMBER(Precision, Scale)
// column holds, its sign included, so that no value of the column is cut.
std::uint16_t NumberTextLength(sb2 Precision, sb2 Scale) {
  if (Precision < 1 || Scale == FloatingScale) return MaxNumberText;
  if (Scale <= 0) {
    // A negative scale keeps that many zeros before the point.
    const int Digits = Precision - Scale;
    return Digits > MaxPlainDigits ? MaxNumberText : static_cast<std::uint16_t>(1 + Digits);
  }
  // Sign, the digits before the point, the point and the fraction.
  if (Scale < Precision) return static_cast<std::uint16_t>(Precision + 2);
  // Only a fraction: sign, point, its leading zeros and digits; the smallest
  // values of a scale beyond 38 take the exponent form.
  return static_cast<std::uint16_t>(std::min<int>(Scale + 2, MaxNumberText));
}

// How many times Element stands in Format.
std::size_t Occurrences(const std::string& Format, std::string_view Element) {
  std::size_t Count = 0;
  for (std::size_t At = Format.find(Element); At != std::string::npos; At = Format.find(Element, At + 1))
    ++Count;
  return Count;
}

// How much longer a date gets in text than its format, in bytes: month and
// day names are wider than the picture that stands for them. Without FM the
// server pads them to the widest name of the language, and some names carry
// a letter of two bytes: "MARÇO    " is 10 bytes, "TERÇA-FEIRA  " and
// "SÁBADO       " are 14, and the short "SÁB" is 4.
std::uint16_t DateTextLength(const std::string& DateFormat) {
  const std::string Upper = UpperCase(DateFormat);
  const std::size_t Length = Upper.size() + 7 * Occurrences(Upper, "MONTH") + 11 * Occurrences(Upper, "DAY") +
                             2 * Occurrences(Upper, "DY");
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
    // Also as text: the scale decides where the point and the exponent go.
    Scale = ParamValue<sb1>(Param, OCI_ATTR_SCALE);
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
    Field.Length = NumberTextLength(Precision, Scale);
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
  if (FOCICallStyle == OCI73) {
    const int Fetched = Fetch7(Rows);
    if (CursorRef()->GetCDA()->WarningFlags & CutValueWarning7) Check(CutValueError7);
    return Fetched;
  }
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
      if (Status == OCI_SUCCESS_WITH_INFO && GetOraErrorCode(Status, Error) == CutValueError)
        Check(OCI_ERROR);
      else if (Status != OCI_NO_DATA)
        Check(Status);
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
  if (FOCICallStyle == OCI73) {
    const sword Status = FetchPiece7();
    if (CursorRef()->GetCDA()->WarningFlags & CutValueWarning7) Check(CutValueError7);
    return Status;
  }
  CheckOCI80();
  sword Status;
  {
    TBusyScope Busy(*FOCIConnection);
    Status = OCIEntryPoints.OCIStmtFetch(CursorRef()->GetOCIStmt(), ErrorHandle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT);
  }
  RaiseCallbackError();
  if (Status == OCI_SUCCESS_WITH_INFO && GetOraErrorCode(Status, ErrorHandle()) == CutValueError)
    Check(OCI_ERROR);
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
