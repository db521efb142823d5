#pragma once
// File locators (OCI_DTYPE_FILE): what a client holds for a BFILE. A fresh
// locator names nothing; a define of SQLT_BFILEE fills it with the directory
// and file name of the value fetched, and a bind of it writes that value. A
// file opened through it (OCILobFileOpen) stays open, read-only, until it is
// closed, the locator is filled again or it is freed. The calls on it are in
// FileEntries.cpp; length and read share the LOB entry points.

#include "oci-emulator/oci/BindDefine.h"
#include "oci-emulator/server/Bfiles.h"

#include <memory>

struct TFileLocatorHandle : THandle {
  explicit TFileLocatorHandle(TEnvHandle* env) : THandle(OCI_DTYPE_FILE, env) {}

  // Names the file (closing one still open).
  void Assign(const TBfileName& file);
  // Names nothing (closing one still open).
  void Reset();

  bool Initialised = false;
  TBfileName File;                      // while Initialised
  std::unique_ptr<TDirectoryFile> Open; // while opened
};

// The external types whose value is the address of a file locator. CFILEs
// (SQLT_CFILEE) are not kept: no column holds one.
bool IsFileLocatorType(ub2 dty);
bool IsFileLocator(const void* pointer);

// Fills the locator in row slot `row` of the define with column `column` of
// the statement's current row, which must be a BFILE. A NULL gives indicator
// -1 and an uninitialised locator.
void StoreFileLocator(sqlite3_stmt* stmt, int column, ub4 row, const TDefineHandle& define,
                      const TColumnType& type);
// Sets SQLite parameter `index` to the value of the locator whose address is
// at `value`; ORA-22275 when it names nothing.
void BindFileLocator(sqlite3_stmt* stmt, int index, const void* value);

// The length and a read of a file through its locator, for OCILobGetLength
// and OCILobRead: ORA-22285 for a missing directory object; a read of a file
// not opened is ORA-22289.
sword FileLocatorLength(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp);
sword FileLocatorRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset,
                      void* bufp, ub4 bufl, OCICallbackLobRead cbfp);
sword FileLocatorIsInit(OCIError* errhp, const OCILobLocator* locp, boolean* is_initialized);
