/*
 * Tests TParams, the collection of named SQL parameters, and TParam. ParseSQL returns the SQL text
 * as given, and when asked it rebuilds the list with one untyped entry per distinct name, in
 * first-seen order. Lookups by name ignore case. Setting a value gives an untyped parameter a type
 * but keeps a known one. Assign, AssignValues and the field calls copy names, types and values
 * between parameters, collections and fields. TValueField and the TLobParam/TLobParams pair are
 * local doubles showing how a field and a descendant parameter type plug into these calls.
 */
#include "framework/data/Params.h"
#include "framework/data/Fields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Names are collected in index order, so the comparisons check order as well as content.
Names NamesOf(const TParams& params) {
  Names names;
  for (int i = 0; i < params.Count(); ++i)
    names.push_back(params[i]->Name());
  return names;
}

struct ParseCase {
  const char* sql;
  Names names;
};

const ParseCase parseCases[] = {
    {"select * from T where A = :A and B = :b_2", {"A", "b_2"}},
    {"select ':x', 'a:b' from T where C = :c", {"c"}},
    {"select \"Col:Name\" from T", {}},
    {"update T set S = 'it''s :no' where ID = :id", {"id"}},
    {"select \"a\"\":b\" from T", {}},
    {"select 1 -- :comment\n, :after from DUAL", {"after"}},
    {"select 1 -- :comment at the very end", {}},
    {"select /* :x\n :y */ :z from DUAL", {"z"}},
    {"select /* :x unterminated", {}},
    {"select 'unterminated :x", {}},
    {"select A::int, B from T where C = :c", {"c"}},
    {"begin :r := 5; X := :v; end;", {"r", "v"}},
    {"where N = :\"Quoted Name\" or M = :\"\"", {"Quoted Name"}},
    {"where A = :p or B = :P or C = :q or D = :p", {"p", "q"}},
    {"where X = :ação and Y = :Zé", {"ação", "Zé"}},
    {"values (:1, :2)", {"1", "2"}},
    {"where A = : b and B = :", {}},
    {"create trigger TR before insert on T for each row begin :NEW.ID := :OLD.ID; end;", {"NEW", "OLD"}},
};

TEST(Params, ParseSqlFindsReferencesAndKeepsTheText) {
  for (const ParseCase& c : parseCases) {
    SCOPED_TRACE(c.sql);
    TParams params;
    // Every parsed entry starts untyped, with ftUnknown and ptUnknown.
    EXPECT_EQ(params.ParseSQL(c.sql, true), c.sql);
    EXPECT_EQ(NamesOf(params), c.names);
    for (int i = 0; i < params.Count(); ++i) {
      EXPECT_EQ(params[i]->DataType(), ftUnknown);
      EXPECT_EQ(params[i]->ParamType(), ptUnknown);
    }
  }
}

TEST(Params, ParseSqlRebuildsOnlyWhenAskedTo) {
  TParams params;
  params.ParseSQL("select :old from DUAL", true);
  params[0]->SetAsInteger(3);

  const std::string text = "select :new from DUAL";
  // With false, the text comes back but the list stays as it was. With true, the list is replaced,
  // and the new entry starts null because no value carries over.
  EXPECT_EQ(params.ParseSQL(text, false), text);
  EXPECT_EQ(NamesOf(params), Names{"old"});

  params.ParseSQL(text, true);
  EXPECT_EQ(NamesOf(params), Names{"new"});
  EXPECT_TRUE(params[0]->IsNull());
}

TEST(Params, LookupIgnoresCase) {
  TParams params;
  // Case is ignored for accented letters too, so the duplicate AÇÃO is accepted but lookups return
  // the first entry. Acao without accents does not match.
  TParam* first = params.CreateParam(ftInteger, "Ação", ptInput);
  params.CreateParam(ftString, "AÇÃO", ptOutput);
  EXPECT_EQ(params.FindParam("aÇão"), first);
  EXPECT_EQ(params.ParamByName("AÇÃO"), first);
  EXPECT_EQ(params.FindParam("Acao"), nullptr);
  try {
    params.ParamByName("Missing");
    FAIL() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Parameter 'Missing' not found");
  }
}

TEST(Param, AValueTypesAnUntypedParameter) {
  struct Case {
    const char* what;
    void (*set)(TParam&);
    TFieldType type;
  };
  // int16 maps to ftSmallint, uint16 to ftWord and long long to ftLargeint. A Null value leaves
  // ftUnknown but still marks the parameter as bound.
  const Case cases[] = {
      {"AsString", [](TParam& p) { p.SetAsString("x"); }, ftString},
      {"AsInteger", [](TParam& p) { p.SetAsInteger(7); }, ftInteger},
      {"AsFloat", [](TParam& p) { p.SetAsFloat(1.5); }, ftFloat},
      {"AsDateTime", [](TParam& p) { p.SetAsDateTime(TDateTime(45000.5)); }, ftDateTime},
      {"AsBoolean", [](TParam& p) { p.SetAsBoolean(true); }, ftBoolean},
      {"Smallint value", [](TParam& p) { p.SetValue(std::int16_t(2)); }, ftSmallint},
      {"Word value", [](TParam& p) { p.SetValue(std::uint16_t(2)); }, ftWord},
      {"Int64 value", [](TParam& p) { p.SetValue(5LL); }, ftLargeint},
      {"Currency value", [](TParam& p) { p.SetValue(Currency::FromDouble(1.25)); }, ftCurrency},
      {"Null value", [](TParam& p) { p.SetValue(Null()); }, ftUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TParams params;
    TParam* param = params.CreateParam(ftUnknown, "P", ptInput);
    c.set(*param);
    EXPECT_EQ(param->DataType(), c.type);
    EXPECT_TRUE(param->Bound());
  }
}

TEST(Param, AValueKeepsAKnownType) {
  TParams params;
  TParam* param = params.CreateParam(ftFloat, "P", ptInput);
  // The type stays ftFloat, and the integer and string values are read back through it.
  param->SetAsInteger(4);
  EXPECT_EQ(param->DataType(), ftFloat);
  EXPECT_EQ(param->AsFloat(), 4.0);
  param->SetAsString("12");
  EXPECT_EQ(param->DataType(), ftFloat);
  EXPECT_EQ(param->AsInteger(), 12);
}

TEST(Param, ANullParameterReadsAsZero) {
  TParams params;
  TParam* param = params.CreateParam(ftInteger, "P", ptInput);
  // A new parameter is null and unbound. Clear makes it null again but keeps its type, and a null
  // reads as an empty string, zero, TDateTime(0) or false.
  EXPECT_TRUE(param->IsNull());
  EXPECT_FALSE(param->Bound());
  param->SetAsInteger(9);
  param->Clear();
  EXPECT_TRUE(param->IsNull());
  EXPECT_TRUE(param->Value().IsNull());
  EXPECT_EQ(param->DataType(), ftInteger);
  EXPECT_EQ(param->AsString(), "");
  EXPECT_EQ(param->AsInteger(), 0);
  EXPECT_EQ(param->AsFloat(), 0.0);
  EXPECT_EQ(param->AsDateTime(), TDateTime(0));
  EXPECT_FALSE(param->AsBoolean());
}

TEST(Param, AssignCopiesTypeValueNameAndAMissingDirection) {
  TParams params;
  TParam* source = params.CreateParam(ftUnknown, "Src", ptOutput);
  source->SetAsInteger(5);
  TParam* untyped = params.CreateParam(ftUnknown, "A", ptUnknown);
  TParam* directed = params.CreateParam(ftString, "B", ptInput);
  directed->SetAsString("old");

  // Assign copies name, type and value, and takes the direction only when the target has
  // ptUnknown. The cleared source still has ftInteger, so directed becomes a null ftInteger.
  untyped->Assign(source);
  EXPECT_EQ(untyped->Name(), "Src");
  EXPECT_EQ(untyped->DataType(), ftInteger);
  EXPECT_EQ(untyped->Value(), Variant(5));
  EXPECT_EQ(untyped->ParamType(), ptOutput);

  source->Clear();
  directed->Assign(source);
  EXPECT_EQ(directed->ParamType(), ptInput);
  EXPECT_EQ(directed->DataType(), ftInteger);
  EXPECT_TRUE(directed->IsNull());
}

// A field that keeps its value itself, so that no dataset is needed.
class TValueField : public TField {
public:
  // The base is given nullptr, so no dataset is involved, and the value lives in FValue;
  // VarIsClear decides null.
  TValueField(const std::string& name, TFieldType type, const Variant& value)
      : TField(nullptr), FValue(value) {
    SetFieldName(name);
    SetDataType(type);
  }
  bool IsNull() const override { return VarIsClear(FValue); }
  void Clear() override { FValue = Null(); }

protected:
  Variant GetAsVariant() const override { return FValue; }
  void SetVariantValue(const Variant& Value) override { FValue = Value; }

private:
  Variant FValue;
};

TEST(Param, TakesTypeAndValueFromAField) {
  TValueField code("CODE", ftSmallint, std::int16_t(7));
  TValueField empty("NOTE", ftMemo, Null());
  TParams params;
  TParam* param = params.CreateParam(ftString, "OLD_CODE", ptOutput);
  param->SetAsString("x");

  // AssignFieldValue takes the field's type but the given value, and keeps the parameter's name.
  // AssignField takes the name and value too but keeps the direction, and Assign with a null field
  // leaves a null ftMemo.
  param->AssignFieldValue(&code, 3);
  EXPECT_EQ(param->Name(), "OLD_CODE");
  EXPECT_EQ(param->DataType(), ftSmallint);
  EXPECT_EQ(param->Value(), Variant(3));

  param->AssignField(&code);
  EXPECT_EQ(param->Name(), "CODE");
  EXPECT_EQ(param->Value(), Variant(std::int16_t(7)));
  EXPECT_EQ(param->ParamType(), ptOutput);

  param->Assign(&empty);
  EXPECT_EQ(param->Name(), "NOTE");
  EXPECT_EQ(param->DataType(), ftMemo);
  EXPECT_TRUE(param->IsNull());
}

TEST(Param, GivesItsValueToAField) {
  TValueField field("CODE", ftInteger, 1);
  TParams params;
  TParam* param = params.CreateParam(ftInteger, "CODE", ptInput);
  param->SetAsInteger(42);
  // The field takes the parameter's value, and a cleared parameter makes the field null.
  field.Assign(param);
  EXPECT_EQ(field.Value(), Variant(42));
  param->Clear();
  field.Assign(param);
  EXPECT_TRUE(field.IsNull());
}

TEST(Params, AssignValuesCopiesByName) {
  TParams saved;
  saved.CreateParam(ftInteger, "ID", ptInputOutput)->SetAsInteger(10);
  saved.CreateParam(ftString, "Gone", ptInput)->SetAsString("x");

  TParams params;
  params.ParseSQL("select :Name from T where ID = :Id", true);
  // Names match ignoring case: Id takes ID's type, direction and value but keeps its own spelling.
  // Gone has no match and is skipped, and Name stays untyped and null.
  params.AssignValues(saved);

  EXPECT_EQ(NamesOf(params), (Names{"Name", "Id"}));
  TParam* id = params.ParamByName("ID");
  EXPECT_EQ(id->Name(), "Id");
  EXPECT_EQ(id->DataType(), ftInteger);
  EXPECT_EQ(id->ParamType(), ptInputOutput);
  EXPECT_EQ(id->AsInteger(), 10);
  EXPECT_TRUE(params.ParamByName("Name")->IsNull());
  EXPECT_EQ(params.ParamByName("Name")->DataType(), ftUnknown);
}

TEST(Params, MultiParameterAccess) {
  TParams params;
  params.ParseSQL("where A = :a and B = :b and C = :c", true);

  // Names are split on semicolons with blanks trimmed and case ignored. The array's elements go to
  // the listed names in order.
  params.SetParamValues("a", "one");
  params.SetParamValues(" b ; C ", VarArrayOf({2, 3.5}, 1));
  EXPECT_EQ(params.ParamByName("a")->AsString(), "one");
  EXPECT_EQ(params.ParamByName("b")->AsInteger(), 2);
  EXPECT_EQ(params.ParamByName("c")->AsFloat(), 3.5);

  EXPECT_EQ(params.GetParamValues("b"), Variant(2));
  // Several names give a 0-based array, and the trailing semicolon adds no entry; a single name
  // gives a plain value.
  Variant values = params.GetParamValues("c;a;");
  ASSERT_TRUE(values.IsArray());
  EXPECT_EQ(values.LowBound(), 0);
  EXPECT_EQ(values.HighBound(), 1);
  EXPECT_EQ(values[0], Variant(3.5));
  EXPECT_EQ(values[1], Variant("one"));

  EXPECT_THROW(params.GetParamValues("a;x"), EDatabaseError);
  EXPECT_THROW(params.SetParamValues("x", 1), EDatabaseError);
  // An array with fewer elements than names raises EVariantError, and an unknown name raises
  // EDatabaseError.
  EXPECT_THROW(params.SetParamValues("a;b;c", VarArrayOf({1, 2})), EVariantError);
}

TEST(Params, IsEqualComparesPositionByPosition) {
  auto make = [](const Variant& value) {
    auto params = std::make_unique<TParams>();
    params->CreateParam(ftUnknown, "A", ptInput)->SetValue(value);
    params->CreateParam(ftUnknown, "B", ptInput);
    return params;
  };
  // Values are compared with their types, so 1 and "1" differ and so do Null and 0.
  EXPECT_TRUE(make(1)->IsEqual(*make(1)));
  EXPECT_TRUE(make(Null())->IsEqual(*make(Null())));
  EXPECT_FALSE(make(1)->IsEqual(*make(2)));
  EXPECT_FALSE(make(1)->IsEqual(*make("1")));
  EXPECT_FALSE(make(Null())->IsEqual(*make(0)));

  auto reversed = make(1);
  // SetIndex(0) moves B to the front, so the positions no longer line up.
  reversed->Items(1)->SetIndex(0);
  EXPECT_FALSE(make(1)->IsEqual(*reversed));
}

// A parameter that keeps a value object for one type, as the Oracle layer's
// parameters keep LOBs: made when the type is set, and holding the text value.
class TLobParam : public TParam {
public:
  // Setting ftOraClob creates a fresh empty string object, and any other type drops it.
  void SetDataType(TFieldType Value) override {
    TParam::SetDataType(Value);
    Lob = Value == ftOraClob ? std::make_shared<std::string>() : nullptr;
  }
  // While Lob exists, values are read from and written to the string, and an empty string counts
  // as null.
  Variant Value() const override { return Lob ? Variant(*Lob) : TParam::Value(); }
  void SetValue(const Variant& Value) override {
    if (Lob)
      *Lob = Value.AsString();
    else
      TParam::SetValue(Value);
  }
  bool IsNull() const override { return Lob ? Lob->empty() : TParam::IsNull(); }

  std::shared_ptr<std::string> Lob;
};

class TLobParams : public TParams {
public:
  // The factory makes every item, so entries created by ParseSQL and Assign are TLobParam objects;
  // the owner is nullptr.
  TLobParams() : TParams(nullptr, [] { return std::make_unique<TLobParam>(); }) {}
  TLobParam* Lob(int index) const { return static_cast<TLobParam*>(Items(index)); }
};

TEST(Params, ADescendantCollectionMakesItsOwnItems) {
  TLobParams params;
  params.ParseSQL("begin :Doc := :Id; end;", true);
  ASSERT_EQ(params.Count(), 2);
  ASSERT_NE(dynamic_cast<TLobParam*>(params[0]), nullptr);

  TLobParam* doc = params.Lob(0);
  doc->SetDataType(ftOraClob);
  ASSERT_TRUE(doc->Lob);
  EXPECT_TRUE(doc->IsNull());
  doc->SetAsString("text");
  EXPECT_EQ(*doc->Lob, "text");
  EXPECT_EQ(doc->AsString(), "text");

  TLobParams copy;
  // Each copied item gets its own string object holding the same text, as the differing pointers
  // show. A plain TParams receives the type and the text through Value.
  copy.Assign(&params);
  ASSERT_EQ(copy.Count(), 2);
  ASSERT_TRUE(copy.Lob(0)->Lob);
  EXPECT_NE(copy.Lob(0)->Lob, doc->Lob);
  EXPECT_EQ(*copy.Lob(0)->Lob, "text");

  TParams plain;
  plain.Assign(&params);
  EXPECT_EQ(plain[0]->DataType(), ftOraClob);
  EXPECT_EQ(plain[0]->Value(), Variant("text"));
}

} // namespace
