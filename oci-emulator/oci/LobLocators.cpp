/*
 * Fills and resets the LOB locators a client holds by address. StoreLocator checks that a fetched
 * column is a table LOB of the define's kind, then points the locator in the given row slot at
 * that cell by table, column and rowid. SetLocatorAttribute turns any locator into an empty LOB of
 * no row.
 */
#include "oci-emulator/oci/LobLocators.h"

#include "oci-emulator/oci/PackedValues.h"
#include "oci-emulator/sql/TextCase.h"

#include <cstring>

bool IsLocatorType(ub2 dty) {
  return dty == SQLT_CLOB || dty == SQLT_BLOB;
}

TLobLocatorHandle& LocatorAt(const void* slot) {
  OCILobLocator* address = nullptr;
  // The client's buffer is only raw bytes, so the pointer is copied out rather than read in place;
  // Live then refuses an address that is not a live LOB descriptor.
  std::memcpy(&address, slot, sizeof address);
  return Live<TLobLocatorHandle>(address, OCI_DTYPE_LOB);
}

void StoreLocator(sqlite3_stmt* stmt, int column, int rowidColumn, ub4 row, const TDefineHandle& define,
                  const TColumnType& type) {
  const int wanted = define.Dty == SQLT_CLOB ? OraTypeClob : OraTypeBlob;
  if (type.DataType != wanted) throw EOciError(OraInconsistentTypes);
  const char* table = sqlite3_column_table_name(stmt, column);
  const char* origin = sqlite3_column_origin_name(stmt, column);
  const char* rowidTable = rowidColumn < 0 ? nullptr : sqlite3_column_table_name(stmt, rowidColumn);
  // A LOB whose row cannot be told (a join, a view) would be written
  // nowhere, or somewhere else.
  if (table == nullptr || origin == nullptr || rowidTable == nullptr || UpperText(table) != UpperText(rowidTable))
    throw EOciError(OraUnimplementedFeature);

  // With a ValueSkip of 0 the slots are packed pointers: with 8-byte pointers, row 3's locator
  // address sits at Value + 24.
  const std::size_t step = define.ValueSkip != 0 ? define.ValueSkip : sizeof(OCILobLocator*);
  auto& locator = LocatorAt(static_cast<const char*>(define.Value) + std::size_t(row) * step);
  sb2* indicator = ElementAt(define.Indicator, row, define.IndicatorSkip);
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
    // A NULL with no indicator to report it is an error, and the locator is left as it was.
    if (indicator == nullptr) throw EOciError(OraFetchedNull);
    WriteValue(indicator, sb2{-1});
    locator.State = TLobLocatorHandle::TState::Uninitialised;
    return;
  }
  if (indicator != nullptr) WriteValue(indicator, sb2{0});
  locator.State = TLobLocatorHandle::TState::Cell;
  // The last member is left default-constructed.
  locator.Cell = {table, origin, sqlite3_column_int64(stmt, rowidColumn), define.Dty == SQLT_CLOB, {}};
}

void SetLocatorAttribute(TLobLocatorHandle& locator, ub4 attrtype) {
  if (attrtype != OCI_ATTR_LOBEMPTY) throw EOciError(OraIllegalAttribute);
  // Whatever it named before, the locator is now an empty LOB of no row.
  locator.State = TLobLocatorHandle::TState::Empty;
  locator.Cell = {};
}
