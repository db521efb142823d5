// The parameters of TOCICommand: found in the text, bound before each execute.

#include "dataaccess/oracle/OraClassesCommand.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParser.h"
#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"

#include <algorithm>

namespace {

constexpr const char* Module = "OraClasses";

// The buffer of a null parameter of unknown type.
ub1 NullDummy = 0;

// Gives the parameter a value object of its own: it takes a reference, and
// the one new gave goes.
void HoldNew(TOraParamDesc& Param, TSharedObject* Value) {
  Param.SetObject(Value);
  Value->Release();
}

// The locator's address, for a bind: the locator is made on the session that
// binds it.
OCILobLocator** LocatorPtr(TOraLob& Lob, OCISvcCtx* SvcCtx) {
  Lob.SetSvcCtx(SvcCtx);
  Lob.AllocLob();
  return Lob.GetOCILobLocatorPtr();
}

// The Oracle name of a type whose parameter holds one value object for all
// iterations (null for the types with an item per iteration).
const char* SingleValueTypeName(std::uint16_t DataType) {
  switch (DataType) {
  case dtBlob:
  case dtMemo:
    return "LONG or LONG RAW";
  case dtObject:
    return "OBJECT";
  case dtReference:
    return "REF";
  case dtArray:
    return "VARRAY";
  case dtTable:
    return "NESTED TABLE";
  case dtCursor:
    return "REF CURSOR";
  case dtOraBlob:
    return "BLOB";
  case dtOraClob:
    return "CLOB";
  case dtBFile:
    return "BFILE";
  case dtCFile:
    return "CFILE";
  default:
    return nullptr;
  }
}

const OraText* AsOraText(const std::string& Text) {
  return reinterpret_cast<const OraText*>(Text.c_str());
}

} // namespace

// Parameters are the names after a colon. A trigger's body is not searched:
// its :NEW and :OLD are no parameters.
void TOCICommand::ScanParams() {
  ClearParams();
  TOraParser Parser(FSQL.c_str());
  Parser.OmitBlank = true;
  Parser.OmitComment = true;
  std::string Lexem;
  for (;;) {
    int Code = Parser.GetNext(Lexem);
    if (Code == lcEnd || Code == lxTRIGGER) return;
    if (Code != lxColon) continue;
    Code = Parser.GetNext(Lexem);
    const bool IsKeyword = Code >= lxSELECT && Code <= OraLexemCount;
    if (Code != lcIdent && Code != lcNumber && !IsKeyword) continue;
    if (!Lexem.empty() && Lexem.front() == '"') Lexem.erase(0, 1);
    if (!Lexem.empty() && Lexem.back() == '"') Lexem.pop_back();
    if (FindParam(Lexem) == nullptr) AddParam()->SetName(Lexem);
  }
}

// --- Bind ----------------------------------------------------------------------------------

void TOCICommand::BindParams() {
  {
    TBusyScope Busy(*FOCIConnection);
    for (int i = 0; i < ParamCount(); ++i) BindParam(*Param(i));
  }
  SetCursorState(csBound);
}

void TOCICommand::BindParam(TOraParamDesc& Param) {
  const std::uint16_t DataType = Param.GetDataType();
  if (DataType == dtUnknown && !Param.GetNull())
    RaiseError(Format("Unknown type of parameter %s", Param.GetName().c_str()));
  Param.SyncIndicator();

  ub2 Type = DataType == dtUnknown ? SQLT_CHR : GetOraType(DataType, 0);
  // A parameter holding a value object (a LONG's blob, a LOB or file locator,
  // an object instance, a REF, a cursor) has one value, none per iteration.
  // Bound for an array, the client would take the first iteration's value and
  // read (or, for output, write) the others' beside it, in memory that is no
  // value: the rows would get NULL or fail on a bad handle. Refused before
  // anything is allocated or sent.
  if (FIters > 1 && !Param.GetIsTable())
    if (const char* TypeName = SingleValueTypeName(DataType))
      RaiseError(
          Format("%s parameter of type %s cannot be used in array DML", Param.GetName().c_str(), TypeName));
  void* Value = Param.GetValuePtr();
  sb4 Size = Param.GetSize();
  TOraObject* Object = nullptr;
  if (DataType == dtUnknown) {
    Value = &NullDummy;
    Size = 1;
  } else if (DataType == dtCursor) {
    if (Param.GetCursor() == nullptr) HoldNew(Param, new TOraCursor);
    TOraCursor* Cursor = Param.GetCursor();
    Cursor->SetOCICallStyle(FOCICallStyle);
    Cursor->AllocCursor();
    if (FOCICallStyle == OCI73) {
      Value = Cursor->GetCDA();
      Size = sizeof(Cda_Def);
    } else {
      Value = Cursor->GetOCIStmtPtr();
      Size = sizeof(OCIStmt*);
    }
  }
  const bool IsLong = (DataType == dtBlob || DataType == dtMemo) && !Param.GetIsTable();
  // The types of OCI 8 alone are refused above, as GetOraType's "Unknown data
  // type".
  if (FOCICallStyle == OCI73) {
    BindParam7(Param, Type, Value, Size);
    return;
  }
  OCISvcCtx* const SvcCtx = FOCIConnection->GetSvcCtx();
  if (IsInstanceType(DataType) || DataType == dtReference) {
    // Only the caller knows an object's type.
    Object = Param.GetObject();
    QV_ASSERT(Object != nullptr, Module);
    if (DataType != dtReference) Object->AllocObject(SvcCtx, "");
    Value = nullptr;
    Size = 0;
  } else if (IsLob(DataType)) {
    if (Param.GetLob() == nullptr) HoldNew(Param, new TOraLob(SvcCtx));
    Value = LocatorPtr(*Param.GetLob(), SvcCtx);
    Size = sizeof(OCILobLocator*);
  } else if (DataType == dtBFile || DataType == dtCFile) {
    if (Param.GetFile() == nullptr) HoldNew(Param, new TOraFile(SvcCtx));
    Value = LocatorPtr(*Param.GetFile(), SvcCtx);
    Size = sizeof(OCILobLocator*);
  }

  auto& oci = OCIEntryPoints;
  OCIStmt* const Statement = CursorRef()->GetOCIStmt();
  OCIBind* Bind = nullptr;
  const std::string& Name = Param.GetName();
  const bool IsArrayDML = !Param.GetIsTable() && FIters > 1;
  // A LONG value travels in pieces through the callbacks, sized by its
  // blob when it only goes in.
  if (IsLong) {
    if (Param.GetBlob() == nullptr) HoldNew(Param, new TBlob);
    TBlob& Blob = *Param.GetBlob();
    if (Param.GetParamType() == ptOutput) Blob.Clear();
    Size = Param.GetParamType() == ptInput ? std::max<sb4>(static_cast<sb4>(Blob.GetSize()), 1)
                                           : MaxLongValueSize;
    Check(oci.OCIBindByName(Statement, &Bind, ErrorHandle(), AsOraText(Name), static_cast<sb4>(Name.size()),
                            nullptr, Size, Type, Param.GetIndicatorPtr(), nullptr, nullptr, 0, nullptr,
                            OCI_DATA_AT_EXEC));
    Check(oci.OCIBindDynamic(Bind, ErrorHandle(), this, InBindCallback, this, OutBindCallback));
    Param.SetBindHandle(Bind);
    Param.SetActualLength(1);
    return;
  }
  CheckArrayLength(Param);
  ub4 MaxElements = 0;
  ub4* CurrentElements = nullptr;
  if (Param.GetIsTable()) {
    Param.SetActualLength(static_cast<ub4>(Param.GetTableLength()));
    MaxElements = Param.GetActualLength();
    CurrentElements = Param.GetActualLengthPtr();
  } else {
    Param.SetActualLength(1);
  }
  Check(oci.OCIBindByName(Statement, &Bind, ErrorHandle(), AsOraText(Name), static_cast<sb4>(Name.size()), Value,
                          Size, Type, Param.GetIndicatorPtr(), nullptr, nullptr, MaxElements, CurrentElements,
                          OCI_DEFAULT));
  if (Param.GetIsTable() || IsArrayDML)
    Check(oci.OCIBindArrayOfStruct(Bind, ErrorHandle(), static_cast<ub4>(Size), sizeof(sb2), 0, 0));
  if (IsInstanceType(DataType))
    Check(oci.OCIBindObject(Bind, ErrorHandle(), Object->OraType()->TDO, Object->InstancePtr(), nullptr,
                            Object->IndicatorPtr(), nullptr));
  if (DataType == dtReference)
    Check(oci.OCIBindObject(Bind, ErrorHandle(), Object->OraType()->TDO,
                            reinterpret_cast<void**>(static_cast<TOraRef*>(Object)->OCIRefPtr()), nullptr,
                            nullptr, nullptr));
  if (DataType == dtString && FOCIConnection->CharsetId() != 0) {
    ub2 CharsetId = FOCIConnection->CharsetId();
    Check(oci.OCIAttrSet(Bind, OCI_HTYPE_BIND, &CharsetId, 0, OCI_ATTR_CHARSET_ID, ErrorHandle()));
  }
}

// An execute of several iterations reads each parameter's value of every
// iteration: a parameter with fewer would be read past its end.
void TOCICommand::CheckArrayLength(TOraParamDesc& Param) const {
  if (!Param.GetIsTable() && FIters > 1 && FIters > Param.GetTableLength())
    RaiseError(Format("%s parameter must be array with length %d", Param.GetName().c_str(), FIters));
}

bool TOCICommand::IsLob(std::uint16_t DataType) {
  return DataType == dtOraBlob || DataType == dtOraClob;
}

bool TOCICommand::IsInstanceType(std::uint16_t DataType) {
  return DataType == dtObject || DataType == dtArray || DataType == dtTable;
}

ub2 TOCICommand::GetOraType(std::uint16_t DataType, std::uint16_t SubDataType) const {
  CheckOCI();
  const bool OCI8 = FOCICallStyle == OCI80;
  switch (DataType) {
  case dtString:
    return SQLT_STR;
  case dtInteger:
    return SQLT_INT;
  case dtFloat:
    return SQLT_FLT;
  case dtDate:
    return SQLT_DAT;
  case dtBlob:
    return SQLT_LBI;
  case dtMemo:
    return SubDataType == 1 ? SQLT_STR : SQLT_LNG;
  case dtRowId:
    return OCI8 ? SQLT_RDD : SQLT_RID;
  case dtCursor:
    return OCI8 ? SQLT_RSET : SQLT_CUR;
  case dtFixedChar:
    return SQLT_AVC;
  default:
    break;
  }
  if (OCI8) {
    switch (DataType) {
    case dtBoolean:
      return SQLT_INT;
    case dtObject:
    case dtArray:
    case dtTable:
      return SQLT_NTY;
    case dtReference:
      return SQLT_REF;
    case dtOraBlob:
      return SQLT_BLOB;
    case dtOraClob:
      return SQLT_CLOB;
    case dtBFile:
      return SQLT_BFILEE;
    case dtCFile:
      return SQLT_CFILEE;
    case dtLabel:
      return SQLT_OSL;
    default:
      AssertionFailed(Module, __LINE__);
    }
  }
  RaiseError("Unknown data type");
}
