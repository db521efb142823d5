#pragma once
// LOB locators (OCI_DTYPE_LOB): what a client holds for a CLOB or BLOB. A
// fresh locator names nothing; marking it empty (OCI_ATTR_LOBEMPTY) makes it
// an empty LOB that belongs to no row yet; a define fills it with the cell of
// the row fetched (Lobs.h), and a bind into an INSERT or UPDATE points it at
// the row written (LobBinds.h). The calls on it are in LobEntries.cpp.

#include "oci-emulator/oci/BindDefine.h"
#include "oci-emulator/server/Lobs.h"

#include <cstdint>
#include <optional>
#include <string>

struct TLobLocatorHandle : THandle {
  explicit TLobLocatorHandle(TEnvHandle* env) : THandle(OCI_DTYPE_LOB, env) {}

  enum class TState { Uninitialised, Empty, Cell };
  TState State = TState::Uninitialised;
  TLobCell Cell; // while State is Cell

  // A write in pieces under way, from OCI_FIRST_PIECE to OCI_LAST_PIECE.
  struct TPieceWrite {
    std::uint64_t Offset = 0;  // 0-based, where the first piece went
    std::uint64_t Amount = 0;  // the total announced; 0 when the pieces decide
    std::uint64_t Written = 0; // units written so far
    std::string Pending;       // a CLOB character begun in one piece and ended in the next
  };
  std::optional<TPieceWrite> Pieces;
};

// The external types whose value is the address of a LOB locator.
bool IsLocatorType(ub2 dty);

// The live locator whose address the caller's buffer holds at `slot`.
TLobLocatorHandle& LocatorAt(const void* slot);

// Fills the locator in row slot `row` of the define with column `column` of
// the statement's current row. The row is told by the statement's rowid
// column (rowidColumn, -1 when it has none); without it, or for a column that
// is no table's LOB of the define's kind, the define is refused. A NULL gives
// indicator -1 and an uninitialised locator.
void StoreLocator(sqlite3_stmt* stmt, int column, int rowidColumn, ub4 row, const TDefineHandle& define,
                  const TColumnType& type);

// OCIAttrSet on a locator: only OCI_ATTR_LOBEMPTY, whose value is not read.
void SetLocatorAttribute(TLobLocatorHandle& locator, ub4 attrtype);
