/*
 * Answers OCIDescribeAny of a type by name. DescribeTypeByName splits the name, finds the type and
 * builds a tree of parameters under the describe handle. An object type gets an attribute list
 * with one parameter per attribute; a collection type gets its first attribute as the element.
 * TypeParamAttribute dispatches OCIAttrGet on the parameter's kind, and TypeParamEntry hands out
 * the list's entries.
 */
#include "oci-emulator/oci/TypeDescribe.h"

#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/sql/TextCase.h"

namespace {

// A name part as SQL reads an identifier: upper-cased unless quoted.
std::string IdentifierPart(std::string_view part) {
  // A quoted part keeps its case and loses only its quotes: "MyType" gives MyType, while mytype
  // gives MYTYPE. A part with a single quote mark, such as "ab, is upper-cased as written.
  if (part.size() >= 2 && part.front() == '"' && part.back() == '"')
    return std::string(part.substr(1, part.size() - 2));
  return UpperText(part);
}

std::unique_ptr<TTypeParam> AttributeParam(TEnvHandle* env, TDatabase& database,
                                           const TTypeAttribute& attribute) {
  auto param = std::make_unique<TTypeParam>(env, TTypeParam::TKind::Attribute);
  param->Attribute = attribute;
  std::optional<TObjectType> named;
  // Only an attribute of object type looks up its named type, for AttributeTypeCode to use. When
  // the lookup finds nothing, AttributeTypeCode gets nullptr.
  if (attribute.DataType == OCI_TYPECODE_OBJECT)
    named = FindObjectType(database, attribute.TypeSchema, attribute.TypeName);
  param->TypeCode = AttributeTypeCode(attribute, named ? &*named : nullptr);
  return param;
}

sword AttributeAnswer(const TTypeParam& param, void* attributep, ub4* sizep, ub4 attrtype) {
  const TTypeAttribute& attribute = param.Attribute;
  switch (attrtype) {
  case OCI_ATTR_NAME:
    AnswerText(attributep, sizep, attribute.Name);
    return OCI_SUCCESS;
  case OCI_ATTR_DATA_SIZE:
    Answer<ub2>(attributep, sizep, static_cast<ub2>(attribute.DataSize));
    return OCI_SUCCESS;
  case OCI_ATTR_DATA_TYPE:
    Answer<ub2>(attributep, sizep, static_cast<ub2>(attribute.DataType));
    return OCI_SUCCESS;
  case OCI_ATTR_PRECISION:
    Answer<ub1>(attributep, sizep, static_cast<ub1>(attribute.Precision));
    return OCI_SUCCESS;
  case OCI_ATTR_SCALE:
    Answer<sb1>(attributep, sizep, static_cast<sb1>(attribute.Scale));
    return OCI_SUCCESS;
  case OCI_ATTR_TYPECODE:
    Answer<ub2>(attributep, sizep, static_cast<ub2>(param.TypeCode));
    return OCI_SUCCESS;
  case OCI_ATTR_TYPE_NAME:
  case OCI_ATTR_SCHEMA_NAME:
    // An attribute with an empty TypeName refuses both names, even if its TypeSchema is set.
    if (attribute.TypeName.empty()) throw EOciError(OraIllegalAttribute);
    AnswerText(attributep, sizep, attrtype == OCI_ATTR_TYPE_NAME ? attribute.TypeName : attribute.TypeSchema);
    return OCI_SUCCESS;
  default:
    throw EOciError(OraIllegalAttribute);
  }
}

sword TypeAnswer(const TTypeParam& param, void* attributep, ub4* sizep, ub4 attrtype) {
  const TObjectType& type = param.Type;
  const bool object = type.TypeCode == OCI_TYPECODE_OBJECT;
  switch (attrtype) {
  case OCI_ATTR_NAME:
    AnswerText(attributep, sizep, type.Name);
    return OCI_SUCCESS;
  case OCI_ATTR_SCHEMA_NAME:
    AnswerText(attributep, sizep, type.Schema);
    return OCI_SUCCESS;
  case OCI_ATTR_TYPECODE:
    Answer<ub2>(attributep, sizep, static_cast<ub2>(type.TypeCode));
    return OCI_SUCCESS;
  case OCI_ATTR_NUM_TYPE_ATTRS:
    // An object-only attribute breaks out of the switch on a collection type, and a
    // collection-only one breaks out on an object type; both reach the throw below. For example,
    // OCI_ATTR_NUM_ELEMS on an object type is ORA illegal attribute.
    if (!object) break;
    Answer<ub2>(attributep, sizep, static_cast<ub2>(type.Attributes.size()));
    return OCI_SUCCESS;
  case OCI_ATTR_LIST_TYPE_ATTRS:
    if (!object) break;
    // The pointer handed out is owned by param, so it lasts only as long as the describe handle
    // keeps this Root.
    Answer<void*>(attributep, sizep, param.Attributes.get());
    return OCI_SUCCESS;
  case OCI_ATTR_COLLECTION_TYPECODE:
    if (object) break;
    Answer<ub2>(attributep, sizep, static_cast<ub2>(type.CollectionCode));
    return OCI_SUCCESS;
  case OCI_ATTR_COLLECTION_ELEMENT:
    if (object) break;
    Answer<void*>(attributep, sizep, param.Element.get());
    return OCI_SUCCESS;
  case OCI_ATTR_NUM_ELEMS:
    if (object) break;
    Answer<ub4>(attributep, sizep, static_cast<ub4>(type.MaxElements));
    return OCI_SUCCESS;
  default:
    break;
  }
  throw EOciError(OraIllegalAttribute);
}

} // namespace

void DescribeTypeByName(TSvcCtxHandle& service, std::string_view name, TDescribeHandle& describe) {
  service.ConnectedServer();
  TDatabase& database = service.SessionDatabase();
  // Only the first dot splits the name: A.B.C gives schema A and type name B.C. With no dot, the
  // schema passed to FindObjectType is empty.
  const std::size_t dot = name.find('.');
  const std::string schema =
      dot == std::string_view::npos ? std::string() : IdentifierPart(name.substr(0, dot));
  const std::string typeName = IdentifierPart(dot == std::string_view::npos ? name : name.substr(dot + 1));
  std::optional<TObjectType> type = FindObjectType(database, schema, typeName);
  if (!type) throw EOciError(OraObjectNotFound, "object " + std::string(name) + " does not exist");
  TEnvHandle* env = describe.Env;
  auto root = std::make_unique<TTypeParam>(env, TTypeParam::TKind::Type);
  if (type->TypeCode == OCI_TYPECODE_OBJECT) {
    root->Attributes = std::make_unique<TTypeParam>(env, TTypeParam::TKind::AttributeList);
    for (const TTypeAttribute& attribute : type->Attributes)
      root->Attributes->Entries.push_back(AttributeParam(env, database, attribute));
  } else {
    // A collection's element is taken from its first attribute; at() throws std::out_of_range if
    // the type has none.
    root->Element = AttributeParam(env, database, type->Attributes.at(0));
  }
  // The type is moved into root only after the loop above has read its attributes from *type.
  root->Type = std::move(*type);
  // Replacing Root frees the previous describe's parameters, so pointers handed out from them no
  // longer hold.
  describe.Root = std::move(root);
}

sword TypeParamAttribute(const TTypeParam& param, void* attributep, ub4* sizep, ub4 attrtype) {
  // An AttributeList parameter answers no attribute at all; its entries come only through
  // TypeParamEntry.
  switch (param.Kind) {
  case TTypeParam::TKind::Type:
    return TypeAnswer(param, attributep, sizep, attrtype);
  case TTypeParam::TKind::Attribute:
    return AttributeAnswer(param, attributep, sizep, attrtype);
  default:
    throw EOciError(OraIllegalAttribute);
  }
}

TTypeParam& TypeParamEntry(const TTypeParam& list, ub4 pos) {
  // pos is 1-based: for a list of three entries, 1 to 3 are accepted and 0 or 4 is ORA no
  // descriptor. A parameter that is not a list is refused the same way.
  if (list.Kind != TTypeParam::TKind::AttributeList || pos < 1 || pos > list.Entries.size())
    throw EOciError(OraNoDescriptor);
  return *list.Entries[pos - 1];
}
