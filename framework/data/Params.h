#pragma once
// Parameters of SQL statements: TParam is one named value with a data type and
// a direction, TParams the collection a statement or dataset keeps them in.
//
// A parameter starts with no type (ftUnknown), no direction (ptUnknown) and no
// value (Empty). Setting a value, through Value or a typed setter, gives an
// untyped parameter the type of that value: AsInteger gives ftInteger, a Value of
// text ftString, a Value of Null or Empty none. A parameter is null while its
// value is Null or Empty; the typed getters read a null parameter as the type's
// zero ("", 0, 0.0, the zero date, false).
//
// ParseSQL finds the parameter references of an SQL text: a colon followed by a
// name made of letters, digits, '_' and non-ASCII bytes, or by a double-quoted
// name (the quotes are not part of the name). Text inside '...' and "..."
// literals and comments ("--" to the end of the line, "/* ... */") holds no
// references; neither do "::" and PL/SQL's ":=". The text itself is returned
// unchanged, so PL/SQL and DDL that use ":NEW" and ":OLD" pass through intact.

#include "framework/base/Collection.h"
#include "framework/base/DateTime.h"
#include "framework/base/Variant.h"
#include "framework/data/FieldTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TField;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TCollectionItem {
public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }

  TFieldType DataType() const { return FDataType; }
  virtual void SetDataType(TFieldType Value) { FDataType = Value; }

  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType Value) { FParamType = Value; }

  virtual Variant Value() const { return FValue; }
  virtual void SetValue(const Variant& Value);
  virtual bool IsNull() const { return VarIsClear(FValue); }
  // The value becomes Null; type and direction stay.
  virtual void Clear();

  // True once a value was given, Null included.
  bool Bound() const { return FBound; }
  void SetBound(bool Value) { FBound = Value; }

  virtual std::string AsString() const;
  void SetAsString(const std::string& Value);
  std::int32_t AsInteger() const;
  void SetAsInteger(std::int32_t Value);
  double AsFloat() const;
  void SetAsFloat(double Value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime Value);
  bool AsBoolean() const;
  void SetAsBoolean(bool Value);

  // From another parameter: its type, its value (Clear when it is null), its name,
  // and its direction when this one has none. From a field: AssignField.
  void Assign(const TPersistent* Source) override;
  // Type, value and name of the field; the direction stays.
  virtual void AssignField(const TField* Field);
  // The field's type with the given value (Clear when it is null); name and
  // direction stay, so an "OLD_" parameter keeps its name.
  virtual void AssignFieldValue(const TField* Field, const Variant& Value);

protected:
  // To a field: the field takes the value (Null when the parameter is null).
  void AssignTo(TPersistent* Dest) const override;

private:
  // The value through the virtual getter, or nothing when null.
  bool ReadValue(Variant& Value) const;

  std::string FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  Variant FValue;
  bool FBound = false;
};

class TParams : public TCollection {
public:
  explicit TParams(TPersistent* AOwner = nullptr);

  TParam* Items(int index) const { return static_cast<TParam*>(TCollection::Items(index)); }
  TParam* operator[](int index) const { return Items(index); }

  // The first parameter of that name, compared without regard to case (Latin-1
  // letters included); null when none.
  TParam* FindParam(const std::string& Name) const;
  // Raises EDatabaseError "Parameter '<name>' not found" when none.
  TParam* ParamByName(const std::string& Name) const;
  TParam* CreateParam(TFieldType FldType, const std::string& ParamName, TParamType ParamType);

  // Every parameter of Value that has a namesake here gives it its type, value
  // and direction; the namesake keeps its own spelling of the name.
  void AssignValues(const TParams& Value);
  // Same number of parameters and, position by position, the same name, type,
  // direction, bound flag and value (two null values are equal).
  bool IsEqual(const TParams& Value) const;

  // Returns SQL unchanged. With DoCreate the collection is rebuilt with one
  // parameter per distinct name (compared as FindParam does), without type or
  // direction, in order of first reference.
  std::string ParseSQL(const std::string& SQL, bool DoCreate);

  // Names are separated by ";" (blanks around a name are ignored). One name gives
  // or takes that parameter's value; several give or take an array of values, in
  // the order of the names, from the array's low bound (GetParamValues gives a
  // 0-based array; no name at all gives an empty one). An unknown name raises as
  // ParamByName does.
  Variant GetParamValues(const std::string& ParamName) const;
  void SetParamValues(const std::string& ParamName, const Variant& Values);

protected:
  // For a collection of a TParam descendant.
  using TParamFactory = std::function<std::unique_ptr<TParam>()>;
  TParams(TPersistent* AOwner, TParamFactory ItemFactory);
};
