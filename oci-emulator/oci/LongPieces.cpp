#include "oci-emulator/oci/LongPieces.h"

#include "oci-emulator/oci/PackedValues.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ub2 NullCode = 1405; // ORA-01405 as a value's return code

EOciError NoPolling() {
  return EOciError(OraUnimplementedFeature,
                   "unimplemented feature: piecewise transfer by polling; register callbacks with "
                   "OCIBindDynamic or OCIDefineDynamic");
}

void Continue(sb4 result) {
  if (result != OCI_CONTINUE) throw EOciError(OraCallbackError);
}

bool IsBinary(ub2 dty) {
  return dty == SQLT_BIN || dty == SQLT_LBI;
}

// Where a callback's answer says a piece goes, and what is written back.
struct TOutPiece {
  void* Buffer = nullptr;
  ub4* Length = nullptr;
  sb2* Indicator = nullptr;
  ub2* Code = nullptr;
};

// Writes the NULL into the piece; ORA-01405 without an indicator to say so.
void StoreNull(const TOutPiece& piece) {
  if (piece.Indicator == nullptr) throw EOciError(OraFetchedNull);
  WriteValue(piece.Indicator, sb2{-1});
  if (piece.Length != nullptr) WriteValue(piece.Length, ub4{0});
  if (piece.Code != nullptr) WriteValue(piece.Code, NullCode);
}

// Copies what fits of the value from offset into the piece's buffer and
// advances offset. Whether the buffer was filled to its end.
bool StorePiece(const TOutPiece& piece, const TPieceValue& value, std::size_t& offset) {
  if (piece.Length == nullptr) throw InvalidArgument("alenpp");
  const ub4 room = ReadValue<ub4>(piece.Length);
  // A buffer of no bytes would never end the value.
  if (room == 0) throw InvalidArgument("alenpp");
  if (piece.Buffer == nullptr) throw InvalidArgument("bufpp");
  const std::size_t copied = std::min<std::size_t>(room, value.Bytes.size() - offset);
  std::memcpy(piece.Buffer, value.Bytes.data() + offset, copied);
  offset += copied;
  WriteValue(piece.Length, static_cast<ub4>(copied));
  if (piece.Indicator != nullptr) WriteValue(piece.Indicator, sb2{0});
  if (piece.Code != nullptr) WriteValue(piece.Code, ub2{0});
  return copied == room;
}

// Hands a value out in the buffers a callback gives: call(piece, out) makes
// one call, told piece, and leaves in piece what the client answered and in
// out where the piece goes. An answer of OCI_ONE_PIECE takes the value in
// that one buffer.
template <class Call> void HandOut(const TPieceValue& value, ub1 first, Call call) {
  std::size_t offset = 0;
  ub1 asked = first;
  for (;;) {
    ub1 piece = asked;
    TOutPiece out;
    call(piece, out);
    if (value.Null) {
      StoreNull(out);
      return;
    }
    const bool filled = StorePiece(out, value, offset);
    if (piece == OCI_ONE_PIECE) {
      if (offset < value.Bytes.size()) throw EOciError(OraPlSqlValue);
      return;
    }
    if (!filled) return;
    asked = OCI_NEXT_PIECE;
  }
}

} // namespace

void CheckPiecewise(ub2 dty, ub4 maxElements) {
  if (maxElements > 0)
    throw EOciError(OraUnimplementedFeature, "unimplemented feature: piecewise binds of PL/SQL tables");
  if (dty != SQLT_CHR && dty != SQLT_LNG && !IsBinary(dty))
    throw EOciError(OraUnimplementedFeature,
                    "unimplemented feature: external type " + std::to_string(dty) + " in pieces");
}

TPieceValue ReadInPieces(const TBindHandle& bind, ub4 iteration) {
  if (bind.InCallback == nullptr) throw NoPolling();
  auto* const handle = reinterpret_cast<OCIBind*>(const_cast<TBindHandle*>(&bind));
  TPieceValue value;
  value.Null = false;
  ub1 asked = OCI_FIRST_PIECE;
  for (;;) {
    void* buffer = nullptr;
    ub4 length = 0;
    ub1 piece = asked;
    void* indicator = nullptr;
    Continue(bind.InCallback(bind.InContext, handle, iteration, 0, &buffer, &length, &piece, &indicator));
    if (indicator != nullptr && ReadValue<sb2>(indicator) < 0) {
      value.Null = true;
    } else if (length > 0) {
      if (buffer == nullptr) throw InvalidArgument("bufpp");
      value.Bytes.append(static_cast<const char*>(buffer), length);
    }
    if (piece == OCI_LAST_PIECE || piece == OCI_ONE_PIECE) break;
    asked = OCI_NEXT_PIECE;
  }
  if (value.Null) value.Bytes.clear();
  return value;
}

void WriteOutPieces(const TBindHandle& bind, ub4 iteration, const TPieceValue& value) {
  if (bind.OutCallback == nullptr) throw NoPolling();
  auto* const handle = reinterpret_cast<OCIBind*>(const_cast<TBindHandle*>(&bind));
  HandOut(value, OCI_ONE_PIECE, [&](ub1& piece, TOutPiece& out) {
    void* indicator = nullptr;
    Continue(bind.OutCallback(bind.OutContext, handle, iteration, 0, &out.Buffer, &out.Length, &piece,
                              &indicator, &out.Code));
    out.Indicator = static_cast<sb2*>(indicator);
  });
}

TPieceValue ColumnPieceValue(sqlite3_stmt* stmt, int column, ub2 dty, const TColumnType& type,
                             const TSessionState& session) {
  // A BFILE travels only in a file locator.
  if (type.DataType == OraTypeBfile) throw EOciError(OraInconsistentTypes);
  sqlite3_value* const stored = sqlite3_column_value(stmt, column);
  if (sqlite3_value_type(stored) == SQLITE_NULL) return {};
  std::string converted;
  const std::string_view bytes =
      IsBinary(dty) ? BinaryValue(stored) : CharacterValue(stored, type, session, converted);
  return {false, std::string(bytes)};
}

void StoreInPieces(const TDefineHandle& define, ub4 row, const TPieceValue& value) {
  if (define.Callback == nullptr) throw NoPolling();
  auto* const handle = reinterpret_cast<OCIDefine*>(const_cast<TDefineHandle*>(&define));
  HandOut(value, OCI_FIRST_PIECE, [&](ub1& piece, TOutPiece& out) {
    void* indicator = nullptr;
    Continue(define.Callback(define.Context, handle, row, &out.Buffer, &out.Length, &piece, &indicator,
                             &out.Code));
    if (indicator != nullptr) out.Indicator = ElementAt(static_cast<sb2*>(indicator), row, 0);
    // Only a bind's client may take a value in one buffer.
    piece = OCI_NEXT_PIECE;
  });
}
