#pragma once
// The emulator's one export that is not an OCI entry point: a way for tests to
// make the emulated server fail the way a real one can.
//
//   ociemu_inject(handle, OciEmuLoseConnection, number)
//     The next call that goes to the server on this connection fails with
//     ORA-<number> (0: ORA-03113 "end-of-file on communication channel"),
//     and the connection is lost from then on: its uncommitted work is rolled
//     back and every later call on it, OCISessionEnd and OCIServerDetach
//     included, fails with ORA-03114 "not connected to ORACLE".
//   ociemu_inject(handle, OciEmuSuccessWithInfo, number)
//     The next OCIStmtExecute on this connection does its work and then
//     returns OCI_SUCCESS_WITH_INFO with ORA-<number> on the error handle
//     (say 24344, "success with compilation error").
//
// handle is a service context or a server handle. The result is OCI_SUCCESS,
// OCI_INVALID_HANDLE for anything else, or OCI_ERROR for an unknown kind.

#include "dataaccess/oracle/OciDefs.h"

enum : int {
  OciEmuLoseConnection = 1,
  OciEmuSuccessWithInfo = 2,
};

using ociemu_inject_t = sword(void* handle, int kind, int errorNumber);

extern "C" ociemu_inject_t ociemu_inject;
