#pragma once
// What the server's describe reports for a select-list column: read from the
// column's declared Oracle type, which SQLite keeps as written in CREATE TABLE
// ("VARCHAR2(30)", "NUMBER(10,2)", "LONG RAW").

#include <string>
#include <string_view>
#include <utility>

// Oracle's internal type codes as describe reports them.
enum : int {
  OraTypeVarchar2 = 1,
  OraTypeNumber = 2,
  OraTypeLong = 8,
  OraTypeRowid = 11,
  OraTypeDate = 12,
  OraTypeRaw = 23,
  OraTypeLongRaw = 24,
  OraTypeChar = 96,
  OraTypeNamed = 108, // an object or collection type (ObjectTables.h)
  OraTypeRef = 110,
  OraTypeClob = 112,
  OraTypeBlob = 113,
  OraTypeBfile = 114,
  OraTypeCursor = 116, // a CURSOR(SELECT ...) item: a statement handle per row
};

// What describe reports as the size of a BFILE, whatever it names.
constexpr int BfileDescribeSize = 530;

struct TColumnType {
  TColumnType() = default;
  TColumnType(int dataType, int dataSize, int precision = 0, int scale = 0, std::string typeSchema = {},
              std::string typeName = {})
      : DataType(dataType), DataSize(dataSize), Precision(precision), Scale(scale),
        TypeSchema(std::move(typeSchema)), TypeName(std::move(typeName)) {}

  int DataType = OraTypeVarchar2;
  int DataSize = 0;  // bytes: n of VARCHAR2(n), 22 for NUMBER, 7 for DATE ...
  int Precision = 0; // NUMBER(p, s); 0 when not given
  int Scale = 0;     // -127 for a NUMBER without precision, as the server says
  std::string TypeSchema; // of the named type of a 108 or 110 column
  std::string TypeName;
};

// The column of an expression or of a type the server does not know.
TColumnType DefaultTextColumn();
TColumnType DefaultNumberColumn();

// False when the declared type is not an Oracle type the emulator knows.
bool ColumnTypeFromDeclared(std::string_view declared, TColumnType& type);
// The declaration ColumnTypeFromDeclared reads back as the type, for the
// texts, numbers, dates and raws; "" for any other type.
std::string DeclaredType(const TColumnType& type);
