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
//   ociemu_inject(handle, OciEmuFailAfterFetch, number)
//     The first call that goes to the server after the next OCIStmtFetch
//     that returned rows on this connection fails with ORA-<number> (which
//     must not be 0); the connection stays, and the call after it runs as
//     usual. So a test can make a LOB read or an object pin fail after a
//     block of rows arrived. The fetch that arms it does not fail.
//   ociemu_inject(handle, OciEmuFailInFetch, number)
//     The next OCIStmtFetch on this connection that asks for two rows or more
//     is cut short: it hands out its first row, counts it in
//     OCI_ATTR_ROW_COUNT and then fails with ORA-<number> (which must not be
//     0). The cursor stays open and loses no row: the next fetch goes on
//     with the row after the one handed out. So a test can meet a fetch that
//     fails after some of its rows arrived, while the cursor goes on. A fetch
//     that finds no row leaves the fault waiting.
//
// handle is a service context or a server handle. The result is OCI_SUCCESS,
// OCI_INVALID_HANDLE for anything else, or OCI_ERROR for an unknown kind.
//
// Settings read from the environment:
//
//   OCIEMU_BANNER=Oracle7
//     Read at every attach: the server then introduces itself as
//     "Oracle7 Server Release 7.3.4.0.0 - Production" (OCIServerVersion), so
//     that a client's Oracle 7 paths can run. Unset, empty or "Oracle8i": the
//     default Oracle8i banner. Any other value fails the attach (ORA-01034).
//
// Accounts of external credentials (OCISessionBegin with OCI_CRED_EXT, olog
// without a user name): the account named after the operating-system user
// (getpwuid, else $USER), upper-cased. Give a database one with
//   oci-admin adduser <db> <os user> <any password>
//
// OciEmuLongQuery is a query that runs for hours (a count over a cross join
// of twenty copies of a three-row view), for tests of OCIBreak and obreak.

#include "dataaccess/oracle/OciDefs.h"

enum : int {
  OciEmuLoseConnection = 1,
  OciEmuSuccessWithInfo = 2,
  OciEmuFailAfterFetch = 3,
  OciEmuFailInFetch = 4,
};

constexpr const char* OciEmuLongQuery =
    "SELECT COUNT(*) FROM PRODUCT_COMPONENT_VERSION V1, PRODUCT_COMPONENT_VERSION V2, "
    "PRODUCT_COMPONENT_VERSION V3, PRODUCT_COMPONENT_VERSION V4, PRODUCT_COMPONENT_VERSION V5, "
    "PRODUCT_COMPONENT_VERSION V6, PRODUCT_COMPONENT_VERSION V7, PRODUCT_COMPONENT_VERSION V8, "
    "PRODUCT_COMPONENT_VERSION V9, PRODUCT_COMPONENT_VERSION V10, PRODUCT_COMPONENT_VERSION V11, "
    "PRODUCT_COMPONENT_VERSION V12, PRODUCT_COMPONENT_VERSION V13, PRODUCT_COMPONENT_VERSION V14, "
    "PRODUCT_COMPONENT_VERSION V15, PRODUCT_COMPONENT_VERSION V16, PRODUCT_COMPONENT_VERSION V17, "
    "PRODUCT_COMPONENT_VERSION V18, PRODUCT_COMPONENT_VERSION V19, PRODUCT_COMPONENT_VERSION V20";

using ociemu_inject_t = sword(void* handle, int kind, int errorNumber);

extern "C" ociemu_inject_t ociemu_inject;
