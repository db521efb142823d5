/*
 * Keeps translations per database file under one process-wide lock. CompiledText looks an entry up
 * by key and schema stamp, translates outside the lock on a miss, and stores the result only if
 * NoteSchemaChange did not run meanwhile. NoteSchemaChange raises the file's change count and
 * drops its entries. TResultColumnsMemo keeps one describe result per compiled text in the same
 * way, describing outside its own lock.
 */
#include "oci-emulator/oci/TranslationCache.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

// The translations a full cache holds before it starts afresh.
constexpr std::size_t MaxEntries = 4096;

struct TKey {
  std::string Sql;
  TBindTypes Binds;
  std::string Account;
  std::string DateFormat;
  TDateLanguage DateLanguage;
  bool Oracle7;
  TCursorItems Cursors;

  // Only the Char and Date members of Binds take part in the order, so they alone tell bind types
  // apart in a key.
  bool operator<(const TKey& other) const {
    const auto fields = [](const TKey& key) {
      return std::tie(key.Sql, key.Binds.Char, key.Binds.Date, key.Account, key.DateFormat, key.DateLanguage,
                      key.Oracle7, key.Cursors);
    };
    return fields(*this) < fields(other);
  }
};

// The schema a translation was made for.
struct TSchemaStamp {
  long long SchemaVersion;    // SQLite's
  unsigned long long Changes; // NoteSchemaChange's count for the file
  bool operator==(const TSchemaStamp&) const = default;
};

struct TEntry {
  TSchemaStamp Stamp;
  std::shared_ptr<const TCompiledText> Text;
};

struct TFileCache {
  unsigned long long Changes = 0;
  std::map<TKey, TEntry> Entries;
};

std::mutex GLock;
std::map<std::string, TFileCache, std::less<>> GFiles; // by the database file's full name

std::string FileOf(sqlite3* db) {
  const char* name = sqlite3_db_filename(db, "main");
  return name != nullptr ? name : "";
}

} // namespace

std::shared_ptr<const TCompiledText> CompiledText(sqlite3* db, long long schemaVersion, std::string_view sql,
                                                  const TSessionState& session, const TBindTypes& binds,
                                                  TCursorItems cursors,
                                                  const std::function<TCompiledText()>& translate) {
  const std::string file = FileOf(db);
  TKey key{std::string(sql),     binds,           session.Account, session.DateFormat,
           session.DateLanguage, session.Oracle7, cursors};
  TSchemaStamp stamp{};
  {
    const std::lock_guard lock(GLock);
    TFileCache& cache = GFiles[file];
    // The stamp takes the file's change count before translating, so that comparing it afterwards
    // detects DDL noted in between.
    stamp = {schemaVersion, cache.Changes};
    const auto it = cache.Entries.find(key);
    // A hit needs both the key and the stamp. An entry made under an older schema stays in the map
    // until it is replaced or cleared.
    if (it != cache.Entries.end() && it->second.Stamp == stamp) return it->second.Text;
  }
  // translate runs without the lock, so other sessions are not held up; if it throws, nothing is
  // kept.
  auto text = std::make_shared<const TCompiledText>(translate());
  const std::lock_guard lock(GLock);
  TFileCache& cache = GFiles[file];
  // DDL that ran meanwhile may have changed what the translation read.
  if (cache.Changes != stamp.Changes) return text;
  // A full cache is dropped as a whole rather than losing one entry: the 4096th key stays, and the
  // next new key is stored into an empty map.
  if (cache.Entries.size() >= MaxEntries) cache.Entries.clear();
  // This replaces a stale entry of the same key, or one that another thread stored while this one
  // translated.
  cache.Entries.insert_or_assign(std::move(key), TEntry{stamp, text});
  return text;
}

std::vector<TResultColumn>
TResultColumnsMemo::Get(const std::function<std::vector<TResultColumn>()>& describe) {
  {
    const std::lock_guard lock(FLock);
    if (FColumns) return *FColumns;
  }
  std::vector<TResultColumn> columns = describe();
  const std::lock_guard lock(FLock);
  // Two threads may both run describe. The first to store its result wins, and each thread returns
  // its own result.
  if (!FColumns) FColumns = columns;
  return columns;
}

void NoteSchemaChange(sqlite3* db) {
  const std::string file = FileOf(db);
  const std::lock_guard lock(GLock);
  TFileCache& cache = GFiles[file];
  ++cache.Changes;
  cache.Entries.clear();
}
