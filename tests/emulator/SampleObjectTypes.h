#pragma once
// A small family of types that uses every kind of value, known to a type
// cache without a database, for the stored-value tests and their fuzz target:
//
//   T_ADDR    OBJECT (STREET VARCHAR2(12), NO NUMBER, SINCE DATE)
//   T_NUMS    VARRAY(3) OF NUMBER
//   T_ADDRS   TABLE OF T_ADDR
//   T_PERSON  OBJECT (NAME VARCHAR2(10), CODE CHAR(3), ADDR T_ADDR,
//             NUMS T_NUMS, HOMES T_ADDRS, BOSS REF T_PERSON, NOTE CLOB,
//             PHOTO BLOB)
//
// all of schema SCOTT.

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/ObjectValues.h"

#include <vector>

inline TTypeAttribute SampleScalar(const char* name, int dataType, int size = 0) {
  TTypeAttribute attribute;
  attribute.Name = name;
  attribute.DataType = dataType;
  attribute.DataSize = size;
  return attribute;
}

// An attribute (or a column) of a named type (108) or a REF (110).
inline TTypeAttribute SampleNamed(const char* name, int dataType, const char* typeName) {
  TTypeAttribute attribute;
  attribute.Name = name;
  attribute.DataType = dataType;
  attribute.TypeSchema = "SCOTT";
  attribute.TypeName = typeName;
  return attribute;
}

inline TObjectType SampleType(const char* name, int typeCode, std::vector<TTypeAttribute> attributes,
                              int collectionCode = 0, int maxElements = 0) {
  TObjectType type;
  type.Schema = "SCOTT";
  type.Name = name;
  type.TypeCode = typeCode;
  type.CollectionCode = collectionCode;
  type.MaxElements = maxElements;
  type.Attributes = std::move(attributes);
  return type;
}

inline TTypeCache SampleTypes() {
  TTypeCache types;
  types.Add(SampleType("T_ADDR", 108,
                       {SampleScalar("STREET", OraTypeVarchar2, 12), SampleScalar("NO", OraTypeNumber, 22),
                        SampleScalar("SINCE", OraTypeDate, 7)}));
  types.Add(SampleType("T_NUMS", 122, {SampleScalar("", OraTypeNumber, 22)}, 247, 3));
  types.Add(SampleType("T_ADDRS", 122, {SampleNamed("", 108, "T_ADDR")}, 248));
  types.Add(SampleType("T_PERSON", 108,
                       {SampleScalar("NAME", OraTypeVarchar2, 10), SampleScalar("CODE", OraTypeChar, 3),
                        SampleNamed("ADDR", 108, "T_ADDR"), SampleNamed("NUMS", 108, "T_NUMS"),
                        SampleNamed("HOMES", 108, "T_ADDRS"), SampleNamed("BOSS", 110, "T_PERSON"),
                        SampleScalar("NOTE", OraTypeClob), SampleScalar("PHOTO", OraTypeBlob)}));
  return types;
}
