#pragma once
// OCIDescribeAny of a type by name: the describe handle and the parameters
// it answers. The describe handle holds the type's parameter (OCI_ATTR_PARAM);
// an object type's parameter holds its attribute list (a parameter whose
// entries OCIParamGet gives, 1-based), a collection type's its element. Each
// describe covers one type: an attribute that names another type answers its
// name and schema, and the caller describes that one in turn.

#include "oci-emulator/oci/Handles.h"
#include "oci-emulator/server/ObjectTypes.h"

#include <memory>
#include <vector>

struct TTypeParam : THandle {
  enum class TKind { Type, AttributeList, Attribute };
  TTypeParam(TEnvHandle* env, TKind kind) : THandle(OCI_DTYPE_PARAM, env), Kind(kind) {}

  const TKind Kind;
  TObjectType Type;                                 // Type
  std::unique_ptr<TTypeParam> Attributes;           // Type of an object: its attribute list
  std::unique_ptr<TTypeParam> Element;              // Type of a collection: its element
  std::vector<std::unique_ptr<TTypeParam>> Entries; // AttributeList
  TTypeAttribute Attribute;                         // Attribute
  int TypeCode = 0;                                 // Attribute: OCI_ATTR_TYPECODE
};

struct TDescribeHandle : THandle {
  explicit TDescribeHandle(TEnvHandle* env) : THandle(OCI_HTYPE_DESCRIBE, env) {}

  std::unique_ptr<TTypeParam> Root; // the last describe's, nullptr before one
};

// Describes the type a name (schema.type or type, unquoted parts upper-cased)
// finds for the service context's session into the handle; ORA-04043 when
// none.
void DescribeTypeByName(TSvcCtxHandle& service, std::string_view name, TDescribeHandle& describe);

// OCIAttrGet of a type parameter.
sword TypeParamAttribute(const TTypeParam& param, void* attributep, ub4* sizep, ub4 attrtype);
// OCIParamGet of an attribute list: entry pos, 1-based.
TTypeParam& TypeParamEntry(const TTypeParam& list, ub4 pos);
