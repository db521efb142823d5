// The Oracle statement component.

#include "dataaccess/oracle/OraSQL.h"

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraParser.h"
#include "dataaccess/oracle/OraSession.h"

namespace {

// The characters a string parameter without a size of its own binds with: the
// longest string the session's server takes in a bind.
std::int32_t DefaultStringSize(TCustomDAConnection* Used, const TOCICommand& Command) {
  // Without a TOraSession, the command's own OCI connection supplies the size. With neither, the
  // size is 0.
  if (auto* Session = dynamic_cast<TOraSession*>(Used)) return Session->MaxStringSize();
  const TOCIConnection* Connection = Command.OCIConnection();
  return Connection ? Connection->MaxStringSize() : 0;
}

bool IsStringDataType(std::uint16_t DataType) {
  return DataType == dtString || DataType == dtFixedChar;
}

} // namespace

TOraSQL::TOraSQL(TComponent* AOwner) : TCustomDASQL(AOwner) {
  // Macros are scanned with the Oracle lexer.
  Macros().SetParserClass(&CreateParser<TOraParser>);
  // The base constructor could not reach this class's command or connection.
  if (!dynamic_cast<TCustomDADataSet*>(AOwner)) CreateICommand();
}

TOraSession* TOraSQL::Session() const {
  return dynamic_cast<TOraSession*>(Connection());
}

void TOraSQL::SetSession(TOraSession* Value) {
  SetConnection(Value);
}

TOraParams& TOraSQL::Params() const {
  return static_cast<TOraParams&>(TCustomDASQL::Params());
}

TOraParam* TOraSQL::ParamByName(const std::string& Name) const {
  return Params().ParamByName(Name);
}

TOraParam* TOraSQL::FindParam(const std::string& Name) const {
  return Params().FindParam(Name);
}

void TOraSQL::SetSQLText(const std::string& Text) {
  TStringList Lines;
  Lines.SetText(Text);
  SetSQL(Lines);
}

void TOraSQL::SetNonBlocking(bool Value) {
  // The command is told before the base keeps the value, so a value the command refuses never
  // reaches the base.
  if (ICommand()) ICommand()->SetProp(prNonBlocking, Value);
  TCustomDASQL::SetNonBlocking(Value);
}

void TOraSQL::AssignTo(TPersistent* Dest) const {
  TCustomDASQL::AssignTo(Dest);
  // NonBlocking goes through the target's setter, so the target's command is told as well.
  if (auto* Target = dynamic_cast<TOraSQL*>(Dest)) Target->SetNonBlocking(NonBlocking());
}

void TOraSQL::CreateICommand() {
  TCustomDASQL::CreateICommand();
  // A command the base already made is kept. Otherwise this component makes and owns a
  // TOCICommand.
  if (!ICommand()) SetOwnICommand(std::make_unique<TOCICommand>());
}

void TOraSQL::SetICommand(TCRCommand* Value) {
  // Null when Value is null or another command class. WriteParamValue later dereferences it for
  // string sizes.
  FOCICommand = dynamic_cast<TOCICommand*>(Value);
  TCustomDASQL::SetICommand(Value);
  // A command that is set takes the component's current NonBlocking.
  if (Value) Value->SetProp(prNonBlocking, NonBlocking());
}

std::unique_ptr<TParams> TOraSQL::CreateParamsObject() {
  return std::make_unique<TOraParams>(this);
}

TCustomDAConnection* TOraSQL::UsedConnection() const {
  // The component's own connection wins, then the owning dataset's, then the default session.
  if (Connection()) return Connection();
  if (DataSet() && DataSet()->Connection()) return DataSet()->Connection();
  return DefaultSession();
}

void TOraSQL::SQLChanged() {
  // Server handles are freed before the base reacts to the new text.
  Params().FreeHandles();
  TCustomDASQL::SQLChanged();
}

void TOraSQL::CreateParams() {
  TOraParams& Current = Params();
  // The parameter list is rebuilt from scratch, with one parameter per command description and
  // types converted by OraDataTypeToFieldType.
  Current.Clear();
  for (int i = 0; i < ICommand()->ParamCount(); ++i) {
    auto* Desc = static_cast<TOraParamDesc*>(ICommand()->Params(i));
    // A description of size 11 gives Size 10. A size of 2 or less leaves the new parameter's size
    // unchanged.
    auto* Param = static_cast<TOraParam*>(Current.CreateParam(OraDataTypeToFieldType(Desc->GetDataType()),
                                                              Desc->GetName(), Desc->GetParamType()));
    // A string description's item holds the characters and the closing zero;
    // an item of two bytes is the one given to a description without a size.
    if (IsStringDataType(Desc->GetDataType()) && Desc->GetSize() > 2) Param->SetSize(Desc->GetSize() - 1);
    Param->SetTable(Desc->GetIsTable());
    Param->SetLength(Desc->GetTableLength());
  }
}

void TOraSQL::WriteParamValue(TParam* Param) {
  auto* Desc = static_cast<TOraParamDesc*>(ICommand()->FindParam(Param->Name()));
  // A parameter the command has no description for is skipped.
  if (!Desc) return;
  auto& OraParam = static_cast<TOraParam&>(*Param);
  const TFieldType Type = OraParam.DataType();
  Desc->SetDataType(OraFieldTypeToDataType(Type));
  Desc->SetParamType(OraParam.ParamType());
  // Size 0 takes the session's limit, so on a 4000 server it binds as 4000. Size 30 binds as 30.
  if (Type == ftString || Type == ftFixedChar)
    Desc->SetSize(OraParam.Size() > 0 ? OraParam.Size() : DefaultStringSize(UsedConnection(), *FOCICommand));
  Desc->SetIsTable(OraParam.Table());
  Desc->SetTableLength(OraParam.Length());
  // An object kind hands over its value object and skips SetValue.
  if (IsObjectKind(Type)) {
    Desc->SetObject(OraParam.ValueObject());
    return;
  }
  Desc->SetValue(DriverValue(OraParam));
}

void TOraSQL::ReadParamValue(TParam* Param) {
  // A value object is shared with the description and changed in place.
  if (IsObjectKind(Param->DataType())) return;
  // Only parameters with a matching description take a value back.
  if (TParamDesc* Desc = ICommand()->FindParam(Param->Name())) Param->SetValue(Desc->GetValue());
}
