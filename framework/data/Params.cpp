/*
 * Implements SQL parameters and their collection. A TParam takes its data type from its first
 * typed value through FieldTypeOf. Every typed getter reads through ReadValue, so a null parameter
 * yields that type's zero. TParams finds parameters by name without regard to case, copies values
 * into namesakes, and compares collections position by position. It rebuilds itself from the
 * references that ParamReferences scans out of SQL text. GetParamValues and SetParamValues split a
 * ';'-separated list of names and map it onto one value or an array.
 */
#include "framework/data/Params.h"

#include "framework/base/InUpdate.h"
#include "framework/base/SysUtils.h"
#include "framework/data/Fields.h"

#include <vector>

namespace {

// The type an untyped parameter takes from its first value.
TFieldType FieldTypeOf(const Variant& value) {
  // varByte widens to ftSmallint and varLongWord to ftLargeint, types wide enough to hold them.
  // Any variant type not listed, Null and Empty included, gives ftUnknown, so the caller leaves
  // the parameter untyped.
  switch (value.Type()) {
  case varSmallint:
  case varByte:
    return ftSmallint;
  case varWord:
    return ftWord;
  case varInteger:
    return ftInteger;
  case varLongWord:
  case varInt64:
    return ftLargeint;
  case varSingle:
  case varDouble:
    return ftFloat;
  case varCurrency:
    return ftCurrency;
  case varDate:
    return ftDateTime;
  case varBoolean:
    return ftBoolean;
  case varString:
    return ftString;
  default:
    return ftUnknown;
  }
}

bool IsNameChar(unsigned char c) {
  // Bytes from 0x80 up count as name characters, so the UTF-8 bytes of non-ASCII letters extend a
  // name. Any other ASCII byte, such as a space, comma or '=', ends it.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

// The position after the next `text` at or after `from`; the end when there is none.
std::size_t SkipPast(const std::string& sql, std::size_t from, const char* text) {
  std::size_t found = sql.find(text, from);
  // Returning sql.size() for an unterminated literal or comment makes the scanner treat the rest
  // of the text as inside it. For example, SkipPast("a 'b", 3, "'") gives 4.
  return found == std::string::npos ? sql.size() : found + std::char_traits<char>::length(text);
}

// The names of the parameter references in `sql`, in order, repeats included.
std::vector<std::string> ParamReferences(const std::string& sql) {
  std::vector<std::string> names;
  const std::size_t n = sql.size();
  std::size_t i = 0;
  // Literals and comments are tested before the colon, so a colon inside them is never read as a
  // reference. A doubled quote as in 'it''s' ends one literal and at once opens the next, which
  // keeps the scan in step.
  while (i < n) {
    const char c = sql[i];
    if (c == '\'') {
      i = SkipPast(sql, i + 1, "'");
    } else if (c == '"') {
      i = SkipPast(sql, i + 1, "\"");
    } else if (sql.compare(i, 2, "--") == 0) {
      i = SkipPast(sql, i + 2, "\n");
    } else if (sql.compare(i, 2, "/*") == 0) {
      i = SkipPast(sql, i + 2, "*/");
    } else if (c != ':') {
      ++i;
    } else if (sql.compare(i, 2, "::") == 0) {
      i += 2;
    } else if (sql.compare(i, 2, ":\"") == 0) {
      std::size_t close = sql.find('"', i + 2);
      // An empty or unterminated quoted name is no reference; the quote then
      // opens an ordinary literal.
      if (close == std::string::npos || close == i + 2) {
        ++i;
        continue;
      }
      // The quotes are dropped and the scan resumes after the closing one, so :"a b" records the
      // name a b, space included.
      names.push_back(sql.substr(i + 2, close - i - 2));
      i = close + 1;
    } else {
      std::size_t end = i + 1;
      while (end < n && IsNameChar(static_cast<unsigned char>(sql[end])))
        ++end;
      // A lone colon or ":=" has no name character after it, so end stays i+1 and nothing is
      // recorded. "x := :id" yields only id.
      if (end > i + 1) names.push_back(sql.substr(i + 1, end - i - 1));
      i = end;
    }
  }
  return names;
}

std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> result;
  std::size_t start = 0;
  // The loop runs once more with start equal to the size so the last name, which has no ';' after
  // it, is read. Empty pieces are dropped, so " a ; ;b;" gives a and b.
  while (start <= names.size()) {
    std::size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    std::string name = Trim(std::string_view(names).substr(start, end - start));
    if (!name.empty()) result.push_back(std::move(name));
    start = end + 1;
  }
  return result;
}

} // namespace

// --- TParam ------------------------------------------------------------------------

void TParam::SetValue(const Variant& Value) {
  // Only an untyped parameter takes the value's type; a typed one keeps its type whatever the
  // value. A Null value sets no type but still marks the parameter bound.
  if (FDataType == ftUnknown) {
    TFieldType type = FieldTypeOf(Value);
    if (type != ftUnknown) SetDataType(type);
  }
  FValue = Value;
  FBound = true;
}

void TParam::Clear() {
  // FBound is left as it was, so a cleared parameter that was bound stays bound.
  FValue = Null();
}

bool TParam::ReadValue(Variant& Value) const {
  // Reads through the virtual Value() rather than FValue, so a descendant that overrides Value is
  // seen by every typed getter.
  if (IsNull()) return false;
  Value = this->Value();
  return true;
}

std::string TParam::AsString() const {
  Variant value;
  return ReadValue(value) ? value.AsString() : std::string();
}

void TParam::SetAsString(const std::string& Value) {
  SetValue(Value);
}

std::int32_t TParam::AsInteger() const {
  Variant value;
  return ReadValue(value) ? value.AsInteger() : 0;
}

void TParam::SetAsInteger(std::int32_t Value) {
  SetValue(Value);
}

double TParam::AsFloat() const {
  Variant value;
  return ReadValue(value) ? value.AsDouble() : 0.0;
}

void TParam::SetAsFloat(double Value) {
  SetValue(Value);
}

TDateTime TParam::AsDateTime() const {
  Variant value;
  return ReadValue(value) ? value.AsDateTime() : TDateTime();
}

void TParam::SetAsDateTime(TDateTime Value) {
  SetValue(Value);
}

bool TParam::AsBoolean() const {
  Variant value;
  // The && short-circuits, so a null parameter reads as false without converting anything.
  return ReadValue(value) && value.AsBoolean();
}

void TParam::SetAsBoolean(bool Value) {
  SetValue(Value);
}

void TParam::Assign(const TPersistent* Source) {
  // A field is tested first. Anything that is neither a field nor a parameter goes to
  // TCollectionItem::Assign.
  if (auto* field = dynamic_cast<const TField*>(Source)) {
    AssignField(field);
    return;
  }
  auto* param = dynamic_cast<const TParam*>(Source);
  if (!param) {
    TCollectionItem::Assign(Source);
    return;
  }
  if (param == this) return;
  // The type is set before the value, so SetValue sees a typed parameter and keeps the source's
  // type instead of deriving one from the value.
  SetDataType(param->DataType());
  if (param->IsNull())
    Clear();
  else
    SetValue(param->Value());
  // Bound is copied after the value because SetValue sets it to true. A source that was never
  // bound therefore leaves this one unbound even when it now holds a value.
  FBound = param->Bound();
  FName = param->Name();
  if (FParamType == ptUnknown) FParamType = param->ParamType();
}

void TParam::AssignField(const TField* Field) {
  AssignFieldValue(Field, Field->Value());
  FName = Field->FieldName();
}

void TParam::AssignFieldValue(const TField* Field, const Variant& Value) {
  // VarIsClear is true for both Null and Empty; either one clears the parameter to Null.
  SetDataType(Field->DataType());
  if (VarIsClear(Value))
    Clear();
  else
    SetValue(Value);
}

void TParam::AssignTo(TPersistent* Dest) const {
  auto* field = dynamic_cast<TField*>(Dest);
  if (!field) {
    TCollectionItem::AssignTo(Dest);
    return;
  }
  Variant value;
  // A null parameter hands the field Null rather than its Empty.
  field->SetValue(ReadValue(value) ? value : Null());
}

// --- TParams -----------------------------------------------------------------------

TParams::TParams(TPersistent* AOwner) : TParams(AOwner, [] { return std::make_unique<TParam>(); }) {}

// The factory's unique_ptr<TParam> converts to unique_ptr<TCollectionItem> in the lambda's return,
// so the collection is given items of the descendant type.
TParams::TParams(TPersistent* AOwner, TParamFactory ItemFactory)
    : TCollection(AOwner, [factory = std::move(ItemFactory)]() -> std::unique_ptr<TCollectionItem> {
        return factory();
      }) {}

TParam* TParams::FindParam(const std::string& Name) const {
  // Linear scan that returns the first match, so a later parameter with the same name in another
  // case is never found.
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), Name)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const std::string& Name) const {
  TParam* param = FindParam(Name);
  if (!param) throw EDatabaseError(Format("Parameter '%s' not found", Name.c_str()));
  return param;
}

TParam* TParams::CreateParam(TFieldType FldType, const std::string& ParamName, TParamType ParamType) {
  // The cast to TParam holds as long as items come from the factories these constructors pass to
  // TCollection.
  auto* param = static_cast<TParam*>(Add());
  param->SetName(ParamName);
  param->SetDataType(FldType);
  param->SetParamType(ParamType);
  return param;
}

void TParams::AssignValues(const TParams& Value) {
  for (int i = 0; i < Value.Count(); ++i) {
    TParam* source = Value.Items(i);
    TParam* param = FindParam(source->Name());
    if (!param) continue;
    // The direction is reset so Assign copies the source's direction too. The name is saved and
    // restored because Assign copies the source's spelling: a local "ID" matched by a source "id"
    // stays "ID".
    std::string name = param->Name();
    param->SetParamType(ptUnknown);
    param->Assign(source);
    param->SetName(name);
  }
}

bool TParams::IsEqual(const TParams& Value) const {
  if (Count() != Value.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TParam* a = Items(i);
    const TParam* b = Value.Items(i);
    // Names are compared with exact case here, unlike FindParam, so "ID" and "id" make two
    // collections unequal.
    if (a->Name() != b->Name() || a->DataType() != b->DataType() || a->ParamType() != b->ParamType() ||
        a->Bound() != b->Bound() || a->IsNull() != b->IsNull())
      return false;
    if (a->IsNull()) continue;
    Variant x = a->Value();
    Variant y = b->Value();
    // The variant types must match as well as the values, so an integer and a double of the same
    // number count as different.
    if (x.Type() != y.Type() || x != y) return false;
  }
  return true;
}

std::string TParams::ParseSQL(const std::string& SQL, bool DoCreate) {
  // Without DoCreate the text is not even scanned and the collection is untouched.
  if (!DoCreate) return SQL;
  std::vector<std::string> names = ParamReferences(SQL);
  InUpdate(*this, [&] {
    Clear();
    // Repeated references create one parameter, and FindParam's case-insensitive match merges
    // ":id" and ":ID" under the first spelling met.
    for (const std::string& name : names)
      if (!FindParam(name)) CreateParam(ftUnknown, name, ptUnknown);
  });
  return SQL;
}

Variant TParams::GetParamValues(const std::string& ParamName) const {
  std::vector<std::string> names = SplitNames(ParamName);
  // A single name returns the plain value, not a one-element array.
  if (names.size() == 1) return ParamByName(names[0])->Value();
  std::vector<Variant> values;
  for (const std::string& name : names)
    values.push_back(ParamByName(name)->Value());
  return VarArrayOf(std::move(values));
}

void TParams::SetParamValues(const std::string& ParamName, const Variant& Values) {
  std::vector<std::string> names = SplitNames(ParamName);
  if (names.size() == 1) {
    ParamByName(names[0])->SetValue(Values);
    return;
  }
  // With no names, Values is never indexed. Otherwise the first name takes Values[LowBound]: with
  // low bound 1 and names "a;b", a gets Values[1] and b gets Values[2].
  int index = names.empty() ? 0 : Values.LowBound();
  for (const std::string& name : names)
    ParamByName(name)->SetValue(Values[index++]);
}
