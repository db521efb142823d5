#include "dataaccess/oracle/OraClassesCommand.h"

bool TOCICommand::Describe(int /*FieldNo*/, TFieldDesc& /*Field*/, bool /*LongStrings*/) { return false; }
void TOCICommand::Define(TFieldDesc& /*Field*/, void* /*Buffer*/, sb2* /*Indicator*/) {}
void TOCICommand::DefineArray(TFieldDesc& /*Field*/, void* /*Buffer*/, sb2* /*Indicator*/, ub4 /*BufSkip*/,
                              ub4 /*IndSkip*/) {}
void TOCICommand::DefineDynamic(TFieldDesc& /*Field*/, void* /*Context*/, OCICallbackDefine /*Callback*/) {}
int TOCICommand::Fetch(int /*Rows*/) { return 0; }
sword TOCICommand::FetchPiece() { return OCI_NO_DATA; }
void TOCICommand::GetPieceInfo(void*& /*Handle*/, ub1& /*InOut*/, ub4& /*Iteration*/, ub4& /*Index*/,
                               ub1& /*Piece*/) {}
void TOCICommand::SetPieceInfo(void* /*Handle*/, ub4 /*HandleType*/, sb2* /*Indicator*/, ub4& /*Length*/,
                               void* /*Buffer*/, ub1 /*Piece*/) {}
void TOCICommand::Cancel() {}
void TOCICommand::Close() {}
