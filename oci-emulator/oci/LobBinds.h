#pragma once
// LOB locators bound as values (types 112 and 113). The value is a copy of
// the LOB the locator names, an empty LOB for an empty locator.
//
// Where such a bind sets a LOB column of an INSERT or UPDATE
// (LobBindPlaces.h), the execute then points the locator at that column of
// the row it wrote: the client writes a LOB parameter back through its
// locator after the execute, and that write must land in the row written,
// never in the row the locator named before. A locator names one row, so an
// iteration that writes more than one is undone (that iteration only: what
// came before in the transaction stays) and refused with ORA-03001; one that
// writes none leaves the locator as it was, and so does a NULL bind.

#include "oci-emulator/oci/LobLocators.h"
#include "oci-emulator/sql/LobBindPlaces.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TDatabase;

// Binds SQLite parameter `index` to the value of the locator whose address
// is at `slot`. ORA-22275 for an uninitialised locator, ORA-00932 for one of
// the other LOB kind.
void BindLocatorValue(sqlite3_stmt* stmt, int index, const void* slot, ub2 dty);

// The locators one iteration of an INSERT or UPDATE sets LOB columns from,
// from its binding to the rows it wrote. Undoes the iteration when it ends
// without Written.
class TLocatorWriteBack {
public:
  TLocatorWriteBack(TDatabase& database, const std::map<std::string, TLobColumn>& columns,
                    const std::map<std::string, std::unique_ptr<TBindHandle>>& binds, ub4 iteration);
  ~TLocatorWriteBack();
  TLocatorWriteBack(const TLocatorWriteBack&) = delete;
  TLocatorWriteBack& operator=(const TLocatorWriteBack&) = delete;

  // The iteration wrote `changes` rows, the last of them `rowid`.
  void Written(int changes, sqlite3_int64 rowid);

private:
  struct TInLocator {
    std::string Bind;
    TLobLocatorHandle* Locator;
    TLobColumn Column;
    bool Clob;
  };

  void Undo();

  TDatabase& FDatabase;
  std::vector<TInLocator> FLocators;
  bool FPending = false; // the iteration's savepoint is open
};
