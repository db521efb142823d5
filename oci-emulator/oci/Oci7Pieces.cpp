/*
 * Drives piecewise LONG and LONG RAW transfers of an OCI 7 cursor as a small state machine kept in
 * cursor.Transfer. Each oexn or ofen call either starts a transfer or takes the piece that osetpi
 * recorded, then throws ORA-03129 or ORA-03130 naming the value at Transfer.Current until none is
 * left. Binds flow in, are bound to the statement once all are complete, and the statement runs;
 * the values it wrote then flow out. Defines flow out after a one-row fetch. ogetpi reads Stage
 * and Current to describe the value, and any new bind or define resets Transfer.
 */
#include "oci-emulator/oci/Oci7Pieces.h"

#include "oci-emulator/oci/Oci7Cursors.h"
#include "oci-emulator/oci/PackedValues.h"
#include "oci-emulator/sql/PlSqlBlocks.h"

#include <algorithm>
#include <cstring>

namespace {

// Both codes are thrown while a transfer is under way and leave Transfer as it is, so the repeated
// call resumes where it stopped.
constexpr int OraNeedInputPiece = 3129;
constexpr int OraNeedOutputPiece = 3130;
// The longest value a PL/SQL LONG variable holds.
constexpr std::size_t PlSqlLongSize = 32760;

EOciError InputPieceWanted() {
  return EOciError(OraNeedInputPiece, "the next piece to be inserted is required");
}

EOciError OutputPieceWanted() {
  return EOciError(OraNeedOutputPiece, "the buffer for the next piece to be fetched is required");
}

// Only these four external types may move in pieces; any other is rejected before anything is
// registered.
void CheckPieceType(sword dty) {
  if (dty != SQLT_LNG && dty != SQLT_LBI && dty != SQLT_CHR && dty != SQLT_BIN)
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: external type " + std::to_string(dty) +
                                              " is not supported for pieces");
}

// Which of a PL/SQL block's placeholders it reads and which it writes.
void BlockDirections(const std::string& block, TPolledValue& value) {
  // A placeholder is written when a statement assigns the whole variable, since an indexed element
  // target does not count. It is read when it appears in a statement's query. Both flags only ever
  // turn on, so a name that is both read and written gets both.
  for (const TBlockStatement& statement : PlanBlock(block).Statements) {
    for (const TBlockVariable& target : statement.Targets)
      value.Out = value.Out || (!target.Element && target.Name == value.Name);
    for (const std::string& name : RewritePlaceholders(statement.Query).Names)
      value.In = value.In || name == value.Name;
  }
}

// The next piece of an output value into the buffer osetpi gave; true when
// the value has gone out whole. Its indicator goes with its last piece.
bool HandOut(TPolledValue& value, TPollTransfer& transfer) {
  std::size_t copied = 0;
  // Without a buffer from osetpi nothing is copied: an empty value then finishes, and any other is
  // asked for again. Example: 10 bytes with a room of 4 go out as 4, 4 and 2, and only the third
  // call returns true.
  if (transfer.Pending && transfer.Buffer != nullptr && transfer.Length != nullptr) {
    const std::size_t room = ReadValue<ub4>(transfer.Length);
    copied = std::min(room, value.Data.size() - value.Sent);
    std::memcpy(transfer.Buffer, value.Data.data() + value.Sent, copied);
    // The length is written back as the bytes actually given, so a short last piece shows the
    // caller that the value ended.
    WriteValue(transfer.Length, static_cast<ub4>(copied));
  }
  transfer.Pending = false;
  value.Sent += copied;
  value.Started = true;
  if (value.Sent < value.Data.size()) return false;
  if (value.ClientIndicator != nullptr) WriteValue(value.ClientIndicator, value.Indicator);
  return true;
}

// Hands out the current output value, moving to the next one when it has gone
// whole; ORA-03130 while any is left.
void HandOutNext(std::vector<TPolledValue>& values, TPollTransfer& transfer,
                 bool (*wanted)(const TPolledValue&)) {
  // Current still points at the value being handed out, and it moves past the values the predicate
  // rejects only once that value has finished.
  if (HandOut(values[transfer.Current], transfer)) {
    do
      ++transfer.Current;
    while (transfer.Current < values.size() && !wanted(values[transfer.Current]));
  }
  // Once every value is out, Transfer is reset to stage None and the call returns normally.
  if (transfer.Current < values.size()) throw OutputPieceWanted();
  transfer = {};
}

bool IsOut(const TPolledValue& value) {
  return value.Out;
}

bool AnyValue(const TPolledValue&) {
  return true;
}

// Starts the output values at the first one wanted; ORA-03130 when there is one.
void StartOutput(std::vector<TPolledValue>& values, TPollTransfer& transfer, TPollStage stage,
                 bool (*wanted)(const TPolledValue&)) {
  // Starting from a cleared Transfer puts Current at 0 and drops any stale piece. When no value is
  // wanted, Transfer ends cleared again.
  transfer = {};
  transfer.Stage = stage;
  while (transfer.Current < values.size() && !wanted(values[transfer.Current]))
    ++transfer.Current;
  if (transfer.Current < values.size()) throw OutputPieceWanted();
  transfer = {};
}

// Takes the piece osetpi gave of an input value; its last (or only) piece
// completes the value.
void TakeInput(TPolledValue& value, TPollTransfer& transfer) {
  // A repeated call without osetpi adds nothing, so the value stays incomplete and is asked for
  // again.
  if (!transfer.Pending) return;
  // A missing length pointer counts as an empty piece, which needs no buffer.
  const ub4 length = transfer.Length != nullptr ? ReadValue<ub4>(transfer.Length) : 0;
  if (length > 0) {
    if (transfer.Buffer == nullptr) throw InvalidArgument("bufp");
    value.Data.append(static_cast<const char*>(transfer.Buffer), length);
  }
  value.Started = true;
  value.Complete = transfer.Piece == OCI_LAST_PIECE || transfer.Piece == OCI_ONE_PIECE;
  transfer.Pending = false;
}

// The statement's binds of the piecewise values, now that they came in. A
// value the block writes gets a PL/SQL variable's room, holding what came in.
void BindPieceValues(TOci7Cursor& cursor) {
  for (TPolledValue& value : cursor.PieceBinds) {
    TBindHandle& bind = cursor.BindByName(value.Name);
    // Cleared first so that an input-only value carries no length pointer left over from an
    // earlier bind.
    bind.Lengths = nullptr;
    if (value.Out) {
      // Example: a written value of 40000 bytes is rejected. One of 100 bytes keeps Length 100,
      // and Data grows to 32760 bytes with the input at its front, so the block has room to write
      // back.
      if (value.Data.size() > PlSqlLongSize) throw EOciError(OraPlSqlValue);
      value.Length = static_cast<ub2>(value.Data.size());
      value.Data.resize(PlSqlLongSize);
      bind.Lengths = &value.Length;
    }
    // Data keeps this size until the execute, so the pointer stays valid while the statement runs.
    bind.Value = value.Data.data();
    bind.ValueSize = static_cast<sb4>(value.Data.size());
    bind.Dty = value.Dty;
    bind.Indicator = &value.Indicator;
    bind.ValueSkip = bind.IndicatorSkip = bind.LengthSkip = 0;
    bind.MaxElements = 0;
    bind.Elements = nullptr;
  }
}

} // namespace

void BindPieces(TOci7Cursor& cursor, const std::string& name, void* context, sword dty, sb2* indicator) {
  CheckPieceType(dty);
  TBindHandle& bind = cursor.BindByName(name);
  TPolledValue value;
  value.Name = bind.Name;
  value.Context = context;
  value.Dty = static_cast<ub2>(dty);
  value.ClientIndicator = indicator;
  // In a PL/SQL block a value may be read, written, both or neither; in SQL it is always read.
  if (cursor.Kind() == TSqlKind::PlSql)
    BlockDirections(cursor.Text(), value);
  else
    value.In = true;
  auto& binds = cursor.PieceBinds;
  const auto same =
      std::find_if(binds.begin(), binds.end(), [&](const TPolledValue& v) { return v.Name == value.Name; });
  // Binding the same name again replaces the earlier registration instead of adding a second one.
  if (same != binds.end())
    *same = value;
  else
    binds.push_back(value);
  cursor.Transfer = {};
}

void DefinePieces(TOci7Cursor& cursor, ub4 position, void* context, sword dty, sb2* indicator) {
  CheckPieceType(dty);
  // Position 0 is never a column. Positions past the select list are checked only after the
  // statement has run and its column count is known.
  if (position == 0 || (cursor.Executed() && position > cursor.ParamCount()))
    throw EOciError(OraNotInSelectList);
  TPolledValue value;
  value.Position = position;
  value.Context = context;
  value.Dty = static_cast<ub2>(dty);
  value.ClientIndicator = indicator;
  auto& defines = cursor.PieceDefines;
  // Defines stay sorted by position. The new one goes before the first define at or after its
  // position, or replaces one with an equal position; with 1 and 3 defined, 2 lands between them.
  const auto at = std::find_if(defines.begin(), defines.end(),
                               [&](const TPolledValue& v) { return v.Position >= position; });
  if (at != defines.end() && at->Position == position)
    *at = value;
  else
    defines.insert(at, value);
  cursor.Transfer = {};
}

void ExecuteWithPieces(TOci7Cursor& cursor, Cda_Def* cda, ub4 iters) {
  TPollTransfer& transfer = cursor.Transfer;
  auto& binds = cursor.PieceBinds;
  if (transfer.Stage == TPollStage::Output) {
    HandOutNext(binds, transfer, IsOut);
    return;
  }
  if (transfer.Stage == TPollStage::None) {
    if (iters != 1) throw InvalidArgument("iters");
    for (TPolledValue& value : binds) {
      value.Data.clear();
      value.Sent = 0;
      value.Started = false;
      // The client's indicator is read once, at the start. A NULL value, or one the statement does
      // not read, needs no pieces.
      value.Indicator = value.ClientIndicator != nullptr ? ReadValue<sb2>(value.ClientIndicator) : sb2{0};
      value.Complete = !value.In || value.Indicator < 0;
    }
    transfer.Stage = TPollStage::Input;
  } else {
    // Otherwise this is a repeat during input, and the piece from osetpi belongs to the value at
    // Current.
    TakeInput(binds[transfer.Current], transfer);
  }
  const auto wanted =
      std::find_if(binds.begin(), binds.end(), [](const TPolledValue& v) { return !v.Complete; });
  if (wanted != binds.end()) {
    transfer.Current = static_cast<std::size_t>(wanted - binds.begin());
    throw InputPieceWanted();
  }
  // Transfer is cleared before executing, so a failing execute leaves stage None and the next call
  // starts over.
  transfer = {};
  BindPieceValues(cursor);
  cursor.Execute(cursor.LiveService(), iters, false);
  ReportRows(cda, cursor);
  for (TPolledValue& value : binds)
    if (value.Out) value.Data.resize(value.Indicator < 0 ? 0 : value.Length);
  StartOutput(binds, transfer, TPollStage::Output, IsOut);
}

void FetchWithPieces(TOci7Cursor& cursor, Cda_Def* cda, ub4 rows) {
  TPollTransfer& transfer = cursor.Transfer;
  auto& defines = cursor.PieceDefines;
  if (transfer.Stage == TPollStage::Fetch) {
    HandOutNext(defines, transfer, AnyValue);
    return;
  }
  // A row whose values come in pieces comes alone.
  if (rows != 1) throw InvalidArgument("nrows");
  // ReportRows runs before the no-data check, so the cda reflects the fetch either way.
  const sword status = cursor.Fetch(1);
  ReportRows(cda, cursor);
  if (status == OCI_NO_DATA) throw EOciError(OraNoDataFound);
  for (TPolledValue& value : defines) {
    value.Sent = 0;
    value.Started = false;
    value.Data.clear();
    // When RowValue answers false, the value is marked NULL with -1.
    value.Indicator = cursor.RowValue(value.Position, value.Data) ? sb2{0} : sb2{-1};
  }
  // Every define is handed out, so ORA-03130 follows at once whenever any define is registered.
  StartOutput(defines, transfer, TPollStage::Fetch, AnyValue);
}

void GetPieceInfo(const TOci7Cursor& cursor, ub1* piece, void** context, ub4* iteration, ub4* index) {
  const TPollTransfer& transfer = cursor.Transfer;
  const std::vector<TPolledValue>* values = nullptr;
  if (transfer.Stage == TPollStage::Input || transfer.Stage == TPollStage::Output)
    values = &cursor.PieceBinds;
  if (transfer.Stage == TPollStage::Fetch) values = &cursor.PieceDefines;
  if (values == nullptr) throw EOciError(OraFetchOutOfSequence);
  const TPolledValue& value = (*values)[transfer.Current];
  if (piece != nullptr) *piece = value.Started ? OCI_NEXT_PIECE : OCI_FIRST_PIECE;
  if (context != nullptr) *context = value.Context;
  // Only one iteration or one row ever moves in pieces, so both are 0.
  if (iteration != nullptr) *iteration = 0;
  if (index != nullptr) *index = 0;
}

void SetPieceInfo(TOci7Cursor& cursor, ub1 piece, void* buffer, ub4* length) {
  TPollTransfer& transfer = cursor.Transfer;
  if (transfer.Stage == TPollStage::None) throw EOciError(OraFetchOutOfSequence);
  if (piece > OCI_LAST_PIECE) throw InvalidArgument("piece");
  // Nothing moves here. The piece, buffer and length are only recorded for the repeated oexn or
  // ofen, so the buffer and length must stay valid until that call.
  transfer.Pending = true;
  transfer.Piece = piece;
  transfer.Buffer = buffer;
  transfer.Length = length;
}
