#pragma once
// The one conversion between the client's values (instances, elements and
// their parts, ValueMemory.h) and the server's (ObjectValues.h), both ways:
// what binds, defines, pins and flushes carry across.
//
// Client to server: a null indicator is a Null value, so is an empty string
// (the server keeps no empty text), and a nested table's deleted elements
// are left out, as the server keeps none. Server to client: the value is
// filled into the client's memory in place, so its strings, collections and
// REFs keep their addresses; a Null object comes out with every indicator
// in it null.
//
// A REF filled in remembers the connection the value came through, as a
// fetched REF does: a pin of it, which names no connection, reads its row
// there.
//
// A LOB attribute travels as a locator. Client to server, a locator that
// names a LOB gives that LOB to read (TObjectValue::LobSource), an empty one
// an empty LOB, an uninitialised one NULL. Server to client, the locator is
// pointed at the attribute where the value lives (TValueHome), so the LOB
// calls read and write it there.

#include "oci-emulator/oci/ValueMemory.h"
#include "oci-emulator/server/ObjectValues.h"

#include <string>

struct TSvcCtxHandle;

TObjectValue ValueOf(TObjectCache& cache, const TValueShape& shape, const std::byte* data,
                     const OCIInd* indicators);

// Where a fetched or pinned value lives: a row's column holding it, or an
// object table's row (no column: each attribute is a column of its own).
struct TValueHome {
  std::string Table;
  sqlite3_int64 Rowid = 0;
  std::string Column;
  TLobAttribute Place; // of the value in the column's object
};

// ORA-00932 for a value of a kind the shape does not hold; ORA-22909 for more
// elements than a VARRAY takes; ORA-03001 for a LOB of a value that has no
// home (a row the statement cannot tell).
void FillValue(TObjectCache& cache, const TValueShape& shape, const TObjectValue& value, std::byte* data,
               OCIInd* indicators, TSvcCtxHandle* service, const TValueHome* home = nullptr);
