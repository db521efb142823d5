/*
 * Finds, opens and closes the TOci7Cursor an area names through the handle registry, and fills the
 * area's parse-error offset, row count and ROWID. OpenAreaCursor closes any earlier cursor before
 * it registers the new one and points ClientState at it. CloseAreaCursor frees only a registered
 * OCI 7 cursor but always clears ClientState.
 */
#include "oci-emulator/oci/Oci7Cursors.h"

#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/TextCase.h"

#include <cstring>

TSvcCtxHandle& TOci7Cursor::LiveService() const {
  // Service is a bare pointer, so it is looked up in the registry instead of dereferenced; a freed
  // service context becomes ORA-01012.
  auto* service = static_cast<TSvcCtxHandle*>(HandleRegistry::Find(Service, OCI_HTYPE_SVCCTX));
  if (service == nullptr) throw EOciError(OraNotLoggedOn);
  return *service;
}

TOci7Cursor& AreaCursor(const Cda_Def* cda) {
  // The cast turns away a registered statement handle that is not a TOci7Cursor, so such an area
  // also gets ORA-01001.
  auto* cursor = dynamic_cast<TOci7Cursor*>(HandleRegistry::Find(cda->ClientState, OCI_HTYPE_STMT));
  if (cursor == nullptr) throw EOciError(OraInvalidCursor);
  return *cursor;
}

TOci7Cursor& OpenAreaCursor(Cda_Def* cda, TSvcCtxHandle& service) {
  CloseAreaCursor(cda);
  auto owned = std::make_unique<TOci7Cursor>(service.Env, service);
  TOci7Cursor& cursor = *owned;
  HandleRegistry::Adopt(std::move(owned));
  cda->ClientState = &cursor;
  return cursor;
}

void CloseAreaCursor(Cda_Def* cda) {
  if (dynamic_cast<TOci7Cursor*>(HandleRegistry::Find(cda->ClientState, OCI_HTYPE_STMT)) != nullptr)
    HandleRegistry::Free(cda->ClientState, OCI_HTYPE_STMT);
  cda->ClientState = nullptr;
}

ub2 ParseErrorOffset(const std::string& sql, const EOciError& error) {
  const std::string& message = error.Message();
  if (error.Number() != OraInvalidIdentifier || message.empty() || message.front() != '"') return 0;
  // Without a closing quote, find gives npos, and the name is everything after the opening quote.
  std::string name = message.substr(1, message.find('"', 1) - 1);
  // A qualified name is found by its last part.
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
  // A quoted name keeps its case; any other is compared upper-cased.
  for (const TSqlToken& token : TokenizeSql(sql)) {
    const std::string word = sql.substr(token.Offset, token.Length);
    // A QuotedName token's text still has its quotes, which substr strips before the exact
    // comparison.
    const bool found = token.Kind == TSqlTokenKind::QuotedName ? word.substr(1, word.size() - 2) == name
                       : token.Kind == TSqlTokenKind::Word     ? UpperText(word) == UpperText(name)
                                                               : false;
    if (found) return static_cast<ub2>(token.Offset);
  }
  return 0;
}

void ReportRows(Cda_Def* cda, const TOci7Cursor& cursor) {
  cda->RowsProcessed = cursor.RowCount();
  // The emulator's ROWIDs are extended ones of object 1 and file 1, their
  // block and row numbers from SQLite's rowid (Rowids.h).
  Cda_RowId rowid{};
  if (cursor.HasRowid()) {
    const auto row = static_cast<std::uint64_t>(cursor.LastRowid());
    rowid.ObjectNo = 1;
    rowid.FileNo = 1;
    // For example, rowid 200000 gives block 3 (200000 / 65536) and row 3392 (200000 - 196608).
    rowid.BlockNo = static_cast<ub4>(row / 65536);
    rowid.RowNo = static_cast<ub2>(row % 65536);
  }
  // Without a rowid, the zeroed RowId is still copied, so the previous statement's ROWID does not
  // linger.
  std::memcpy(&cda->RowId, &rowid, sizeof rowid);
}
