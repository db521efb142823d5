#pragma once
// The vocabulary of cached updates, shared by the record store and the dataset:
// what happened to a record, what kind of write applies it, and what the
// application's handler answers.

#include <cstdint>

// What happened to a record since it was fetched or last committed.
enum TUpdateStatus : std::uint8_t { usUnmodified = 0, usModified = 1, usInserted = 2, usDeleted = 3 };

// Which records navigation shows in cached mode: one bit per TUpdateStatus.
using TUpdateRecordTypes = std::uint8_t;
constexpr TUpdateRecordTypes UpdateRecordType(TUpdateStatus status) {
  return static_cast<TUpdateRecordTypes>(1u << status);
}
constexpr TUpdateRecordTypes rtUnmodified = UpdateRecordType(usUnmodified);
constexpr TUpdateRecordTypes rtModified = UpdateRecordType(usModified);
constexpr TUpdateRecordTypes rtInserted = UpdateRecordType(usInserted);
constexpr TUpdateRecordTypes rtDeleted = UpdateRecordType(usDeleted);

// The statement that applies a cached change.
enum TUpdateKind : std::uint8_t { ukModify = 0, ukInsert = 1, ukDelete = 2 };

// The handler's answer for one record; uaNone (5) marks a record not applied yet.
enum TUpdateAction : std::uint8_t {
  uaFail = 0,
  uaAbort = 1,
  uaSkip = 2,
  uaRetry = 3,
  uaApplied = 4,
  uaNone = 5,
};
