#include "dataaccess/oracle/OciObjectLayout.h"
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParamAttr.h"
#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"

#include <map>
#include <mutex>

namespace {

constexpr const char* Module = "OraObjects";

// The described types by qualified name. The same lock is held through a
// whole describe, so that no thread finds a type whose attributes are still
// being read, and a type's describe may find (and describe) the types its
// attributes name on the same thread. A type leaves the map in its
// destructor, under this lock, so a type the map holds is still in memory
// while the lock is held, though its last reference may already be gone.
std::recursive_mutex& TypesLock() {
  static std::recursive_mutex Lock;
  return Lock;
}

std::map<std::string, TOraType*>& TypesByName() {
  static std::map<std::string, TOraType*> Types;
  return Types;
}

// A text attribute; false when the client has none to give.
bool TryParamText(OCIParam* Param, ub4 Attribute, std::string& Text) {
  OraText* text = nullptr;
  ub4 size = 0;
  if (OCIEntryPoints.OCIAttrGet(Param, OCI_DTYPE_PARAM, &text, &size, Attribute, hOCIError()) != OCI_SUCCESS)
    return false;
  Text.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "", text != nullptr ? size : 0);
  return true;
}

// The server's description of a type by name, alive while this lives.
class TTypeDescribe {
public:
  TTypeDescribe(OCISvcCtx* SvcCtx, const std::string& Name) {
    auto& oci = OCIEntryPoints;
    Check(oci.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&FHandle), OCI_HTYPE_DESCRIBE, 0, nullptr));
    try {
      Check(oci.OCIDescribeAny(SvcCtx, hOCIError(), const_cast<char*>(Name.data()),
                               static_cast<ub4>(Name.size()), OCI_OTYPE_NAME, 0, OCI_PTYPE_TYPE, FHandle));
      Check(oci.OCIAttrGet(FHandle, OCI_HTYPE_DESCRIBE, &FParam, nullptr, OCI_ATTR_PARAM, hOCIError()));
    } catch (...) {
      oci.OCIHandleFree(FHandle, OCI_HTYPE_DESCRIBE);
      throw;
    }
  }
  ~TTypeDescribe() { OCIEntryPoints.OCIHandleFree(FHandle, OCI_HTYPE_DESCRIBE); }
  TTypeDescribe(const TTypeDescribe&) = delete;
  TTypeDescribe& operator=(const TTypeDescribe&) = delete;

  OCIParam* Param() const { return FParam; }
  // "SCHEMA.NAME" as the server names the type.
  std::string QualifiedName() const {
    return ParamText(FParam, OCI_ATTR_SCHEMA_NAME) + "." + ParamText(FParam, OCI_ATTR_NAME);
  }

private:
  OCIDescribe* FHandle = nullptr;
  OCIParam* FParam = nullptr;
};

void CheckSession(OCISvcCtx* SvcCtx) {
  if (SvcCtx == nullptr) RaiseError("OCISvcCtx is not defined");
  if (!OCIInited) InitOCI();
}

TObjectAttrKind NamedKind(const TAttribute& Attr) {
  if (Attr.DataType == dtReference) return TObjectAttrKind::Ref;
  return Attr.DataType == dtObject ? TObjectAttrKind::Object : TObjectAttrKind::Collection;
}

} // namespace

TOraType* GetOraType(OCISvcCtx* SvcCtx, const std::string& Name) {
  CheckSession(SvcCtx);
  std::lock_guard<std::recursive_mutex> lock(TypesLock());
  const std::size_t dot = Name.find('.');
  const std::string qualified = dot != std::string::npos ? UpperCase(Trim(Name.substr(0, dot))) + "." +
                                                               UpperCase(Trim(Name.substr(dot + 1)))
                                                         : TTypeDescribe(SvcCtx, Name).QualifiedName();
  const auto found = TypesByName().find(qualified);
  // A type whose last reference went on another thread is being destroyed
  // there and waits for this lock to leave the map: it must not be handed out
  // again. A new description takes its place.
  if (found != TypesByName().end() && found->second->TryAddRef()) return found->second;
  return new TOraType(SvcCtx, Name);
}

TOraType::TOraType(OCISvcCtx* SvcCtx, const std::string& Name) {
  try {
    Describe(SvcCtx, Name);
  } catch (...) {
    // The types the attributes hold may hold this one; they go first, and
    // nothing may find this type once the exception leaves.
    ClearAttributes();
    Unregister();
    throw;
  }
}

TOraType::~TOraType() {
  Unregister();
}

// The newest description of a name is the one found; one that is still
// registered under it is either on its way out (see GetOraType) or was made
// by the constructor directly, and leaves the map alone when it goes.
void TOraType::Register(const std::string& QualifiedName) {
  Unregister();
  FQualifiedName = QualifiedName;
  TypesByName()[FQualifiedName] = this;
}

void TOraType::Unregister() {
  std::lock_guard<std::recursive_mutex> lock(TypesLock());
  const auto found = TypesByName().find(FQualifiedName);
  if (found != TypesByName().end() && found->second == this) TypesByName().erase(found);
  FQualifiedName.clear();
}

void TOraType::Describe(OCISvcCtx* SvcCtx, const std::string& Name) {
  CheckSession(SvcCtx);
  std::lock_guard<std::recursive_mutex> lock(TypesLock());
  ClearAttributes();
  DataSize = 0;
  IndicatorSize = sizeof(OCIInd);

  const std::size_t dot = Name.find('.');
  const std::string schema = dot == std::string::npos ? std::string() : UpperCase(Name.substr(0, dot));
  const std::string typeName = UpperCase(dot == std::string::npos ? Name : Name.substr(dot + 1));
  Check(OCIEntryPoints.OCITypeByName(
      hOCIEnv, hOCIError(), SvcCtx, reinterpret_cast<const OraText*>(schema.data()),
      static_cast<ub4>(schema.size()), reinterpret_cast<const OraText*>(typeName.data()),
      static_cast<ub4>(typeName.size()), nullptr, 0, OCI_DURATION_SESSION, OCI_TYPEGET_HEADER, &TDO));

  const TTypeDescribe describe(SvcCtx, Name);
  OCIParam* const param = describe.Param();
  this->Name = Name;
  // Registered before the attributes are read, so that an attribute naming
  // this type finds it instead of describing it again.
  Register(describe.QualifiedName());

  const auto typeCode = ParamValue<OCITypeCode>(param, OCI_ATTR_TYPECODE);
  if (typeCode == OCI_TYPECODE_OBJECT) {
    DataType = dtObject;
    Size = 0;
    const auto count = ParamValue<ub2>(param, OCI_ATTR_NUM_TYPE_ATTRS);
    const auto list = ParamValue<OCIParam*>(param, OCI_ATTR_LIST_TYPE_ATTRS);
    for (ub4 i = 1; i <= count; ++i) {
      OCIParam* attr = nullptr;
      Check(
          OCIEntryPoints.OCIParamGet(list, OCI_DTYPE_PARAM, hOCIError(), reinterpret_cast<void**>(&attr), i));
      DescribeAttribute(SvcCtx, attr);
    }
  } else if (typeCode == OCI_TYPECODE_NAMEDCOLLECTION) {
    const auto collectionCode = ParamValue<OCITypeCode>(param, OCI_ATTR_COLLECTION_TYPECODE);
    if (collectionCode == OCI_TYPECODE_VARRAY)
      DataType = dtArray;
    else if (collectionCode == OCI_TYPECODE_TABLE)
      DataType = dtTable;
    else
      AssertionFailed(Module, __LINE__);
    const auto element = ParamValue<OCIParam*>(param, OCI_ATTR_COLLECTION_ELEMENT);
    Size = ParamValue<ub4>(param, OCI_ATTR_NUM_ELEMS);
    DescribeAttribute(SvcCtx, element);
  } else {
    AssertionFailed(Module, __LINE__);
  }

  std::vector<TObjectAttrShape> shapes;
  for (int i = 0; i < AttributeCount(); ++i) {
    const TAttribute& attr = *Attributes(i);
    TObjectAttrShape& shape = shapes.emplace_back();
    switch (attr.DataType) {
    case dtString:
      shape.Kind = TObjectAttrKind::String;
      break;
    case dtInteger:
    case dtFloat:
      shape.Kind = TObjectAttrKind::Number;
      break;
    case dtDate:
      shape.Kind = TObjectAttrKind::Date;
      break;
    case dtOraClob:
      shape.Kind = TObjectAttrKind::Clob;
      break;
    case dtOraBlob:
      shape.Kind = TObjectAttrKind::Blob;
      break;
    default: {
      shape.Kind = NamedKind(attr);
      if (shape.Kind != TObjectAttrKind::Object) break;
      const auto* embedded = static_cast<const TOraType*>(attr.ObjectType());
      shape.ObjectDataSize = embedded->DataSize;
      shape.ObjectIndicatorSize = embedded->IndicatorSize;
    }
    }
  }
  const TObjectLayout layout = ObjectLayout(shapes);
  for (int i = 0; i < AttributeCount(); ++i) {
    TAttribute& attr = *Attributes(i);
    const TObjectAttrLayout& place = layout.Attributes[static_cast<std::size_t>(i)];
    attr.DataSize = place.DataSize;
    attr.Offset = place.Offset;
    attr.IndicatorOffset = place.IndicatorOffset;
  }
  DataSize = layout.DataSize;
  IndicatorSize = layout.IndicatorSize;
}

void TOraType::DescribeAttribute(OCISvcCtx* SvcCtx, OCIParam* Param) {
  TAttribute& attr = *AddAttribute();
  std::string name;
  attr.Name = TryParamText(Param, OCI_ATTR_NAME, name) && !name.empty() ? name : "ELEMENT";
  const auto dataSize = ParamValue<ub2>(Param, OCI_ATTR_DATA_SIZE);
  const auto externalType = ParamValue<ub2>(Param, OCI_ATTR_DATA_TYPE);
  attr.Length = 0;
  attr.Scale = 0;
  attr.AttributeNo = static_cast<std::uint16_t>(AttributeCount());

  switch (externalType) {
  case SQLT_CHR:
  case SQLT_AFC:
    attr.DataType = dtString;
    attr.Length = dataSize;
    attr.Size = dataSize + 1u;
    return;
  case SQLT_NUM: {
    const auto precision = ParamValue<ub1>(Param, OCI_ATTR_PRECISION);
    const auto scale = ParamValue<sb1>(Param, OCI_ATTR_SCALE);
    const bool integer = scale == 0 && precision >= 1 && precision <= 9;
    attr.DataType = integer ? dtInteger : dtFloat;
    attr.Length = precision;
    attr.Scale = static_cast<std::uint16_t>(scale < 0 ? -scale : scale);
    attr.Size = integer ? sizeof(std::int32_t) : sizeof(double);
    return;
  }
  case SQLT_DAT:
    attr.DataType = dtDate;
    attr.Size = sizeof(double);
    return;
  case SQLT_CLOB:
  case SQLT_BLOB:
    attr.DataType = externalType == SQLT_CLOB ? dtOraClob : dtOraBlob;
    attr.Size = sizeof(void*);
    return;
  case SQLT_NTY:
  case SQLT_REF:
    break;
  default:
    // The server's types outnumber the layer's: an attribute of a type the
    // layer cannot hold (RAW, a national-character LOB, ...) refuses the
    // type, as a column of such a type refuses the query.
    RaiseError("Unknown data type");
  }

  const std::string typeName =
      ParamText(Param, OCI_ATTR_SCHEMA_NAME) + "." + ParamText(Param, OCI_ATTR_TYPE_NAME);
  TOraType* named = GetOraType(SvcCtx, typeName);
  attr.SetObjectType(named);
  named->Release();
  attr.DataType = externalType == SQLT_REF ? dtReference : named->DataType;
  attr.Size = sizeof(void*);
}
