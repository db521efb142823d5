/*
 * Keeps a file locator's name and open file, and moves BFILE values between SQLite and locators: a
 * fetch fills the locator whose address sits in the define's row slot, a bind writes the locator's
 * name as a blob.
 */
#include "oci-emulator/oci/FileLocators.h"

#include "oci-emulator/oci/PackedValues.h"

#include <cstring>

void TFileLocatorHandle::Assign(const TBfileName& file) {
  // The file is closed before the name changes, so an open file never outlives the name it was
  // opened under.
  Open.reset();
  Initialised = true;
  File = file;
}

void TFileLocatorHandle::Reset() {
  Open.reset();
  // File is emptied along with the flag, so the old name cannot reappear; later calls and binds
  // refuse the locator with OraInvalidLobLocator.
  Initialised = false;
  File = {};
}

bool IsFileLocatorType(ub2 dty) {
  return dty == SQLT_BFILEE;
}

bool IsFileLocator(const void* pointer) {
  return HandleRegistry::Find(pointer, OCI_DTYPE_FILE) != nullptr;
}

void StoreFileLocator(sqlite3_stmt* stmt, int column, ub4 row, const TDefineHandle& define,
                      const TColumnType& type) {
  if (type.DataType != OraTypeBfile) throw EOciError(OraInconsistentTypes);
  if (define.Value == nullptr) throw EOciError(OraIllegalLobParameter);
  // With the default step, on a platform of 8-byte pointers, row 3's locator address is read from
  // byte 24.
  const std::size_t step = define.ValueSkip != 0 ? define.ValueSkip : sizeof(OCILobLocator*);
  OCILobLocator* address = nullptr;
  std::memcpy(&address, static_cast<const char*>(define.Value) + std::size_t(row) * step, sizeof address);
  auto& locator = Live<TFileLocatorHandle>(address, OCI_DTYPE_FILE);
  sb2* indicator = ElementAt(define.Indicator, row, define.IndicatorSkip);
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
    // A NULL that has no indicator to report it in is an error, and the locator is left untouched.
    if (indicator == nullptr) throw EOciError(OraFetchedNull);
    WriteValue(indicator, sb2{-1});
    locator.Reset();
    return;
  }
  TBfileName file;
  // A value that does not parse is refused before Assign runs, so the locator keeps its previous
  // file.
  if (!BfileFromStored(sqlite3_column_blob(stmt, column),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)), file))
    throw EOciError(OraInconsistentTypes);
  if (indicator != nullptr) WriteValue(indicator, sb2{0});
  locator.Assign(file);
}

void BindFileLocator(sqlite3_stmt* stmt, int index, const void* value) {
  if (value == nullptr) throw EOciError(OraNotAllBound);
  OCILobLocator* address = nullptr;
  std::memcpy(&address, value, sizeof address);
  const auto& locator = Live<TFileLocatorHandle>(address, OCI_DTYPE_FILE);
  if (!locator.Initialised) throw EOciError(OraInvalidLobLocator);
  const std::string stored = StoredBfile(locator.File);
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `stored` is destroyed on
  // return.
  sqlite3_bind_blob64(stmt, index, stored.data(), stored.size(), SQLITE_TRANSIENT);
}
