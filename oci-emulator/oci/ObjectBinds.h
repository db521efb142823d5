#pragma once
// Object, collection and REF values bound and defined (external types 108
// and 110). The value travels to and from the server in its stored form
// (ObjectValues.h), converted from and to the client's memory in one place
// (InstanceValues.h).
//
// A bind names its value through OCIBindObject: the address of the instance
// pointer (an object's value structure, a collection, or for 110 a REF) and
// of its indicator structure pointer (nil: a standalone instance's own).
//
// A define names, through OCIDefineObject, the address of a pointer slot per
// row (row r's at that address + r * the value skip, or a pointer's size):
// the slot's instance, collection or REF is filled in place, the REF being
// one the cache owns; a nil slot gets a new one of the cache's. A NULL column
// leaves a null instance: its own indicator is -1. A REF define may instead
// name the slots as its buffer, without OCIDefineObject. What a define fills
// is a value, not a persistent object: pins make those.

#include "dataaccess/oracle/OciDefs.h"

#include <sqlite3.h>

struct TTypeDescriptor;
struct TBindHandle;
struct TDefineHandle;
struct TColumnType;
struct TSvcCtxHandle;
class TDatabase;

bool IsObjectType(ub2 dty);

// What OCIBindObject or OCIDefineObject gave.
struct TObjectBinding {
  const TTypeDescriptor* Type = nullptr; // of the object or collection; a REF's target type
  void** Values = nullptr;               // the instance (or REF) pointer slot
  void** Indicators = nullptr;           // the indicator structure pointer slot, or nil
};

// Binds SQLite parameter `index` to the stored form of the bind's value;
// ORA-01008 when no OCIBindObject named it.
void BindObjectValue(sqlite3_stmt* stmt, int index, const TBindHandle& bind, ub4 iteration);
// Fills row slot `row` of the define from column `column` of the current
// row, described as `type`; a REF filled remembers `service`, the connection
// of the fetch, and a LOB attribute's locator names its attribute in the row
// told by the statement's rowid column (rowidColumn, -1 when it has none;
// then a LOB attribute is refused). ORA-00932 for a column of another type
// than the define's. The caller holds the connection's mutex
// (TConnectionLock).
void StoreObjectColumn(sqlite3_stmt* stmt, int column, int rowidColumn, ub4 row, const TDefineHandle& define,
                       const TColumnType& type, TDatabase& database, TSvcCtxHandle* service);
