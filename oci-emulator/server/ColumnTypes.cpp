/*
 * Maps the declared type text that SQLite keeps for a column to a TColumnType, and back again.
 * SplitDeclared normalises the words before the parenthesis and collects the integers inside it.
 * ColumnTypeFromDeclared matches the name against the Oracle type names it knows and fills in
 * sizes, precision and scale. DeclaredType writes the text again, but only for the text, number,
 * date and raw types.
 */
#include "oci-emulator/server/ColumnTypes.h"

#include "oci-emulator/sql/TextCase.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int NumberSize = 22; // bytes of Oracle's internal number
constexpr int MaxVarchar2 = 4000;
constexpr int LobDescribeSize = 4000;
constexpr int RowidSize = 10; // bytes of an extended ROWID

// The type name (words upper-cased, single blanks) and the numbers in its
// parentheses.
void SplitDeclared(std::string_view declared, std::string& name, std::vector<int>& numbers) {
  // "number ( 10 , 2 )" gives "NUMBER" and {10, 2}, and "long   raw" gives "LONG RAW". In
  // "VARCHAR2(30 BYTE)" only 30 is read, because anything strtol cannot parse is skipped one byte
  // at a time.
  std::size_t i = 0;
  while (i < declared.size() && declared[i] != '(') {
    const char c = declared[i++];
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!name.empty() && name.back() != ' ') name += ' ';
      continue;
    }
    name += c;
  }
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  name = UpperText(name);
  // Without a '(' here, i equals the size and `inside` is empty, so no numbers are read.
  const std::string inside(declared.substr(i < declared.size() ? i + 1 : i));
  const char* p = inside.c_str();
  while (*p != '\0' && *p != ')') {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p) {
      ++p; // "BYTE", "CHAR" or a separator
      continue;
    }
    numbers.push_back(static_cast<int>(value));
    p = end;
  }
}

} // namespace

TColumnType DefaultTextColumn() {
  // Text of unknown length is described as VARCHAR2 at its 4000-byte maximum.
  return {OraTypeVarchar2, MaxVarchar2, 0, 0};
}

TColumnType DefaultNumberColumn() {
  // Precision 0 with scale -127 is a NUMBER without precision, which ColumnNumber leaves unrounded
  // and unchecked.
  return {OraTypeNumber, NumberSize, 0, -127};
}

bool ColumnTypeFromDeclared(std::string_view declared, TColumnType& type) {
  std::string name;
  std::vector<int> numbers;
  SplitDeclared(declared, name, numbers);
  // Without numbers `first` is 0, so VARCHAR2 or RAW declared without a length gets size 0.
  const int first = numbers.empty() ? 0 : numbers[0];
  if (name == "VARCHAR2" || name == "VARCHAR" || name == "NVARCHAR2") {
    type = {OraTypeVarchar2, first, 0, 0};
    return true;
  }
  if (name == "CHAR" || name == "NCHAR") {
    // CHAR declared without a length is CHAR(1).
    type = {OraTypeChar, numbers.empty() ? 1 : first, 0, 0};
    return true;
  }
  if (name == "NUMBER" || name == "NUMERIC" || name == "DECIMAL") {
    if (numbers.empty())
      type = DefaultNumberColumn();
    else
      type = {OraTypeNumber, NumberSize, first, numbers.size() > 1 ? numbers[1] : 0};
    return true;
  }
  if (name == "INTEGER" || name == "INT" || name == "SMALLINT") {
    type = {OraTypeNumber, NumberSize, 38, 0};
    return true;
  }
  if (name == "FLOAT") {
    // Oracle's FLOAT(b) is a NUMBER whose precision counts binary digits.
    type = {OraTypeNumber, NumberSize, numbers.empty() ? 126 : first, -127};
    return true;
  }
  if (name == "DATE") {
    type = {OraTypeDate, 7, 0, 0};
    return true;
  }
  if (name == "RAW") {
    type = {OraTypeRaw, first, 0, 0};
    return true;
  }
  if (name == "LONG") {
    type = {OraTypeLong, 0, 0, 0};
    return true;
  }
  if (name == "LONG RAW") {
    type = {OraTypeLongRaw, 0, 0, 0};
    return true;
  }
  if (name == "CLOB" || name == "NCLOB") {
    type = {OraTypeClob, LobDescribeSize, 0, 0};
    return true;
  }
  if (name == "BLOB") {
    type = {OraTypeBlob, LobDescribeSize, 0, 0};
    return true;
  }
  if (name == "BFILE") {
    type = {OraTypeBfile, BfileDescribeSize, 0, 0};
    return true;
  }
  if (name == "ROWID") {
    type = {OraTypeRowid, RowidSize, 0, 0};
    return true;
  }
  // An unknown name returns false and leaves `type` untouched.
  return false;
}

std::string DeclaredType(const TColumnType& type) {
  // {VARCHAR2, 30} gives "VARCHAR2(30)" and precision 0 gives "NUMBER". Precision 126 with scale
  // -127 gives "FLOAT(126)". INTEGER reads back as NUMBER(38,0).
  const std::string size = "(" + std::to_string(type.DataSize) + ")";
  switch (type.DataType) {
  case OraTypeVarchar2:
    return "VARCHAR2" + size;
  case OraTypeChar:
    return "CHAR" + size;
  case OraTypeRaw:
    return "RAW" + size;
  case OraTypeDate:
    return "DATE";
  case OraTypeNumber:
    if (type.Precision == 0) return "NUMBER";
    if (type.Scale == -127) return "FLOAT(" + std::to_string(type.Precision) + ")";
    return "NUMBER(" + std::to_string(type.Precision) + "," + std::to_string(type.Scale) + ")";
  default:
    return "";
  }
}
