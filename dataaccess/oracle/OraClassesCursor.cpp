#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraCall.h"

TOraCursor::TOraCursor() : FOCICallStyle(::OCICallStyle) {}

// A style changed while the cursor was shared leaves the area or handle of the
// old style behind; the last holder's destruction frees it all the same.
TOraCursor::~TOraCursor() {
  FCDA.reset();
  if (!FOCIStmt) return;
  try {
    OCIEntryPoints.OCIHandleFree(FOCIStmt, OCI_HTYPE_STMT);
  } catch (...) {
    // An unloaded client leaves only the stub, which raises.
  }
}

void TOraCursor::AllocCursor() {
  if (FOCICallStyle == 0) FOCICallStyle = ::OCICallStyle;
  if (FOCICallStyle == OCI73) {
    if (!FCDA) FCDA = std::make_unique<Cda_Def>();
  } else if (FOCICallStyle == OCI80) {
    if (!FOCIStmt)
      Check(OCIEntryPoints.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&FOCIStmt), OCI_HTYPE_STMT, 0,
                                          nullptr));
  } else {
    RaiseError("OCI is not inizialized");
  }
}

void TOraCursor::FreeCursor() {
  if (RefCount() != 1) return;
  if (FCDA) {
    if (FOCICallStyle != OCI73) RaiseError("Need Oracle 7.3 Call Interface");
    FCDA.reset();
  }
  if (FOCIStmt) {
    CheckCallStyle80(FOCICallStyle);
    OCIEntryPoints.OCIHandleFree(FOCIStmt, OCI_HTYPE_STMT);
    FOCIStmt = nullptr;
  }
}

Cda_Def* TOraCursor::GetCDA() {
  if (FOCICallStyle != OCI73) RaiseError("Need Oracle 7.3 Call Interface");
  AllocCursor();
  return FCDA.get();
}

OCIStmt* TOraCursor::GetOCIStmt() {
  return *GetOCIStmtPtr();
}

OCIStmt** TOraCursor::GetOCIStmtPtr() {
  CheckCallStyle80(FOCICallStyle);
  AllocCursor();
  return &FOCIStmt;
}

void TOraCursor::SetOCICallStyle(std::uint8_t Value) {
  if (Value == FOCICallStyle) return;
  FreeCursor();
  FOCICallStyle = Value;
}
