/*
 * Renders Oracle parameters as monitor text and traces savepoint events. TypeText and ValueText
 * each read a parameter through TParamView, which sees a TOraParam with its value object, table
 * flag and size, or a framework TParam without them. GetParamsText joins the two texts into one
 * line per parameter. The two savepoint events go to TraceConnection under tfTransact, and
 * MonitorClass hands out one shared instance.
 */
#include "dataaccess/oracle/OraSQLMonitor.h"

#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParams.h"

#include <string>

namespace {

// A parameter of the framework's own class reads as an Oracle parameter
// without value object, table or size.
struct TParamView {
  // Ora is null for a parameter that is not a TOraParam. Framework is read through the non-virtual
  // TParam::Value(). Length is HighBound for an array value and 1 for any other.
  explicit TParamView(const TParam& Param)
      : Param(Param), Ora(dynamic_cast<const TOraParam*>(&Param)), Framework(Param.TParam::Value()),
        IsArray(Framework.IsArray()), Length(IsArray ? Framework.HighBound() : 1) {}

  // Null for a non-Oracle parameter, or when the value object is missing or not a T.
  template <typename T> T* Object() const { return Ora ? dynamic_cast<T*>(Ora->ValueObject()) : nullptr; }

  std::string TypeName() const {
    const auto* Value = Object<TDBObject>();
    // "unknown" when there is no object or the object has no type.
    return Value && Value->ObjectType() ? Value->ObjectType()->Name : "unknown";
  }

  const TParam& Param;
  const TOraParam* Ora;
  const Variant Framework;
  // An array value has no text of its own, whatever its length.
  const bool IsArray;
  const int Length;
};

// The length of the text, or for an array the size when one is set.
std::string StringTypeText(const TParamView& View, const std::string& Kind) {
  // A plain value shows its text's length, so "abc" gives "String[3]". An array shows Size only
  // when it is positive, otherwise the bare kind.
  if (!View.IsArray) return Kind + "[" + std::to_string(View.Param.AsString().size()) + "]";
  const std::int32_t Size = View.Ora ? View.Ora->Size() : 0;
  return Size > 0 ? Kind + "[" + std::to_string(Size) + "]" : Kind;
}

std::string ElementCount(const TParamView& View) {
  auto* Array = View.Object<TOraArray>();
  // "0" when the value object is missing or not a TOraArray.
  return std::to_string(Array ? Array->GetSize() : 0);
}

} // namespace

std::string TOraSQLMonitorClass::TypeText(const TParam& Param) {
  const TParamView View(Param);
  // The label type lies past the framework's enumerators, out of a switch's reach.
  if (Param.DataType() == ftLabel) return "Label";
  switch (Param.DataType()) {
  case ftString:
    return StringTypeText(View, "String");
  case ftFixedChar:
    return StringTypeText(View, "FixedChar");
  case ftADT:
    return "Object:" + View.TypeName();
  case ftArray:
    return "Array:" + View.TypeName();
  case ftReference:
    return "Ref:" + View.TypeName();
  case ftDataSet:
    return "Table:" + View.TypeName();
  case ftOraBlob:
    return "BLOB";
  case ftOraClob:
    return "CLOB";
  case ftBFile:
    return "BFile";
  default:
    // Every other type takes the base class's type text.
    return ParamTypeText(Param);
  }
}

std::string TOraSQLMonitorClass::ValueText(const TParam& Param) {
  const TParamView View(Param);
  // The order matters: a PL/SQL table reports its Length before the array and NULL checks, so a
  // null table still shows its length.
  if (View.Ora && View.Ora->Table()) return "<PL/SQL TABLE[" + std::to_string(View.Length) + "]>";
  if (View.IsArray) return "<ARRAY[" + std::to_string(View.Length) + "]>";
  if (Param.IsNull()) return "<NULL>";
  switch (Param.DataType()) {
  case ftOraBlob:
  case ftOraClob: {
    auto* Lob = View.Object<TOraLob>();
    // A missing LOB object reads as size 0.
    return "<LOB:" + std::to_string(Lob ? Lob->GetSize() : 0) + ">";
  }
  case ftBFile: {
    auto* File = View.Object<TOraFile>();
    // A missing file object gives empty directory and file names.
    return "<BFileName('" + (File ? File->FileDir() : "") + "' ,'" + (File ? File->FileName() : "") + "')>";
  }
  case ftADT:
    return "<OBJECT of " + View.TypeName() + ">";
  case ftReference:
    return "<REF of " + View.TypeName() + ">";
  case ftArray:
    return "<VARRAY[" + ElementCount(View) + "]>";
  case ftDataSet:
    return "<TABLE[" + ElementCount(View) + "]>";
  default:
    // Every other type takes the base class's value text.
    return ParamValueText(Param);
  }
}

std::string TOraSQLMonitorClass::GetCaption() const {
  return "KLEM";
}

std::string TOraSQLMonitorClass::GetParamsText(const TParams* Params) const {
  std::string Text;
  if (!Params) return Text;
  for (int i = 0; i < Params->Count(); ++i) {
    const TParam& Param = *Params->Items(i);
    const std::string Value = ValueText(Param);
    Text += ParamLineHead(Param, TypeText(Param));
    // An empty value text adds no " = " part.
    if (!Value.empty()) Text += " = " + Value;
    Text += " \r\n";
  }
  return Text;
}

void TOraSQLMonitorClass::Savepoint(TCustomDAConnection* Session, const std::string& Name) const {
  TraceConnection(Session, "Savepoint " + Name + ": ", tfTransact);
}

void TOraSQLMonitorClass::RollbackToSavepoint(TCustomDAConnection* Session, const std::string& Name) const {
  TraceConnection(Session, "Rollback to savepoint " + Name + ": ", tfTransact);
}

const TOraSQLMonitorClass& TOraSQLMonitor::MonitorClass() {
  // One function-local static instance is built on the first call and returned on every call.
  static const TOraSQLMonitorClass Class;
  return Class;
}
