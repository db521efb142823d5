#include "dataaccess/oracle/OraClassesCommand.h"

#include "dataaccess/oracle/OraCall.h"

TOCICommand::TOCICommand() : FCursor(new TOraCursor), FCursorRef(FCursor), FOCICallStyle(::OCICallStyle) {
  FAutoCommit = true;
}

TOCICommand::~TOCICommand() {
  if (FCursorRef != FCursor) FCursorRef->Release();
  FCursor->Release();
}

void TOCICommand::Prepare() {}
void TOCICommand::UnPrepare() {}
bool TOCICommand::GetPrepared() { return false; }
void TOCICommand::Execute(int /*Iters*/) {}
void TOCICommand::SetConnection(TCRConnection* Value) { TCRCommand::SetConnection(Value); }
void TOCICommand::SetSQL(const std::string& Value) { TCRCommand::SetSQL(Value); }
std::uint8_t TOCICommand::GetCursorState() { return FCursorRef->State(); }
TParamDesc* TOCICommand::AddParam() { return TCRCommand::AddParam(); }
bool TOCICommand::SetProp(int Prop, const TPropValue& Value) { return TCRCommand::SetProp(Prop, Value); }
bool TOCICommand::GetProp(int Prop, TPropValue& Value) { return TCRCommand::GetProp(Prop, Value); }
void TOCICommand::BindParams() {}
sword TOCICommand::InternalExecute(ub4 /*Mode*/) { return OCI_SUCCESS; }
sword TOCICommand::Exec() { return OCI_SUCCESS; }
void TOCICommand::BreakExec() {}
std::string TOCICommand::GetRowId() { return {}; }
void TOCICommand::SetCursorState(std::uint8_t Value) { FCursorRef->SetState(Value); }
void TOCICommand::SetCursorRef(TOraCursor* /*Value*/) {}
bool TOCICommand::RowsReturn() { return FSQLType == SQLTypeSelect; }
void TOCICommand::CheckRowsReturn() {}
void TOCICommand::Check(sword /*Status*/) {}
ub2 TOCICommand::GetOraType(std::uint16_t /*DataType*/, std::uint16_t /*SubDataType*/) const { return 0; }
OCIError* TOCICommand::ErrorHandle() const { return hOCIError(); }
