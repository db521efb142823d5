// The exported OCI 7 calls of a cursor data area: open, parse, bind, execute,
// describe, define, fetch, cancel and close (Oci7Cursors.h), and the piece
// calls of LONG values (Oci7Pieces.h).
//
// A query is parsed at oparse, executed by oexn and fetched by ofen; odescr
// describes a parsed query before it runs. The external types are those of
// the OCI 8 binds and defines, and type 102 binds another area's cursor as a
// PL/SQL block's cursor variable, which OPEN :c FOR opens.

#include "oci-emulator/oci/Oci7Areas.h"
#include "oci-emulator/oci/Oci7Cursors.h"
#include "oci-emulator/oci/OciExports.h"

#include <cstring>

namespace {

// Bits of the area's WarningFlags: any warning, and a value cut to fit.
constexpr ub1 AnyWarning = 0x01;
constexpr ub1 TruncationWarning = 0x02;

// A name as OCI 7 clients pass it: with or without its colon, maybe quoted.
std::string PlaceholderArgument(const OraText* name, sb4 length) {
  std::string result = Oci7Text(name, length);
  if (!result.empty() && result.front() == ':') result.erase(0, 1);
  if (result.size() >= 2 && result.front() == '"' && result.back() == '"')
    result = result.substr(1, result.size() - 2);
  if (result.empty()) throw EOciError(OraIllegalVariable);
  return result;
}

// Runs body on the area's cursor, with the parse-error offset of a failure
// left in the area.
template <class Body> sword CursorCall(Cda_Def* cda, Body&& body) {
  return Oci7Call(cda, [&] {
    TOci7Cursor& cursor = AreaCursor(cda);
    cda->WarningFlags = 0;
    try {
      body(cursor);
    } catch (const EOciError& error) {
      cda->ParseErrorOffset = ParseErrorOffset(cursor.Text(), error);
      throw;
    }
  });
}

void BindValue(TOci7Cursor& cursor, Cda_Def* cda, const std::string& name, ub1* value, sb4 size, sword dty,
               sb2* indicator) {
  if (dty < 0 || dty > 0xFFFF) throw EOciError(OraInconsistentTypes);
  TBindHandle& bind = cursor.BindByName(name);
  bind.Lengths = nullptr;
  bind.ValueSkip = bind.IndicatorSkip = bind.LengthSkip = 0;
  bind.MaxElements = 0;
  bind.Elements = nullptr;
  bind.Object = {};
  if (dty == SQLT_CUR) {
    // The cursor variable another area holds: opened on this session when
    // that area names no cursor yet.
    auto* target = reinterpret_cast<Cda_Def*>(value);
    if (target == nullptr || target == cda) throw EOciError(OraInvalidCursor);
    TOci7Cursor* other =
        dynamic_cast<TOci7Cursor*>(HandleRegistry::Find(target->ClientState, OCI_HTYPE_STMT));
    if (other == nullptr) other = &OpenAreaCursor(target, cursor.LiveService());
    bind.Value = &other->Self;
    bind.ValueSize = sizeof(TStmtHandle*);
    bind.Dty = SQLT_RSET;
    bind.Indicator = indicator;
    return;
  }
  TBindHandle::CheckType(static_cast<ub2>(dty));
  // Locators, objects and result sets came with OCI 8.
  if (dty > SQLT_AVC) throw EOciError(OraInconsistentTypes);
  bind.Value = value;
  bind.ValueSize = size;
  bind.Dty = static_cast<ub2>(dty);
  bind.Indicator = indicator;
}

// A ROWID is described as the OCI 7 type; the types OCI 8 added are reported
// as they are, for the client to refuse (it cannot define them).
sb2 Oci7ColumnType(ub2 type) {
  return static_cast<sb2>(type == SQLT_RDD ? SQLT_RID : type);
}

TDefineHandle& DefineColumn(TOci7Cursor& cursor, sword pos, ub1* buf, sb4 bufl, sword ftype, sb2* indp,
                            ub2* rlen, ub2* rcode) {
  if (pos <= 0) throw EOciError(OraNotInSelectList);
  if (ftype < 0 || ftype > SQLT_AVC) throw EOciError(OraInconsistentTypes);
  TDefineHandle::CheckType(static_cast<ub2>(ftype));
  TDefineHandle& define = cursor.DefineByPos(static_cast<ub4>(pos));
  define.Value = buf;
  define.ValueSize = bufl;
  define.Dty = static_cast<ub2>(ftype);
  define.Indicator = indp;
  define.ReturnLength = rlen;
  define.ReturnCode = rcode;
  define.ValueSkip = define.IndicatorSkip = define.LengthSkip = define.CodeSkip = 0;
  define.Object = {};
  return define;
}

} // namespace

extern "C" {

sword oopen(Cda_Def* cursor, Lda_Def* lda, OraText* /*dbn*/, sword /*dbnl*/, sword /*arsize*/,
            OraText* /*uid*/, sword /*uidl*/) {
  return Oci7Call(cursor, [&] {
    if (lda == nullptr) throw EOciError(OraNotLoggedOn);
    TSvcCtxHandle& service = LdaService(lda);
    service.ConnectedServer();
    OpenAreaCursor(cursor, service);
    cursor->FunctionType = 0;
    cursor->RowsProcessed = 0;
    cursor->ParseErrorOffset = 0;
    cursor->RowId = {};
  });
}

sword oclose(Cda_Def* cursor) {
  return Oci7Call(cursor, [&] {
    AreaCursor(cursor);
    CloseAreaCursor(cursor);
  });
}

sword oparse(Cda_Def* cursor, OraText* sqlstm, sb4 sqllen, sword /*defflg*/, ub4 /*lngflg*/) {
  return Oci7Call(cursor, [&] {
    TOci7Cursor& statement = AreaCursor(cursor);
    std::string text = Oci7Text(sqlstm, sqllen);
    // Clients pass the length of the C string with its terminating NUL.
    while (!text.empty() && text.back() == '\0')
      text.pop_back();
    cursor->ParseErrorOffset = 0;
    cursor->RowsProcessed = 0;
    cursor->FunctionType = 0;
    if (text.empty()) throw EOciError(OraInvalidSql);
    statement.Prepare(text);
    statement.RanAtParse = false;
    statement.PieceBinds.clear();
    statement.PieceDefines.clear();
    statement.Transfer = {};
    cursor->FunctionType = statement.ParsedFunctionCode();
    try {
      TSvcCtxHandle& service = statement.LiveService();
      statement.Parse(service);
      if (statement.Kind() == TSqlKind::Ddl) {
        statement.Execute(service, 1, false);
        statement.RanAtParse = true;
      }
    } catch (const EOciError& error) {
      cursor->ParseErrorOffset = ParseErrorOffset(text, error);
      throw;
    }
  });
}

sword obndrv(Cda_Def* cursor, OraText* sqlvar, sword sqlvl, ub1* progv, sword progvl, sword ftype,
             sword /*scale*/, sb2* indp, OraText* /*fmt*/, sword /*fmtl*/, sword /*fmtt*/) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) {
    BindValue(statement, cursor, PlaceholderArgument(sqlvar, sqlvl), progv, progvl, ftype, indp);
  });
}

sword obindps(Cda_Def* cursor, ub1 opcode, OraText* sqlvar, sb4 sqlvl, ub1* pvctx, sb4 progvl, sword ftype,
              sword /*scale*/, sb2* indp, ub2* alen, ub2* /*arcode*/, sb4 pv_skip, sb4 ind_skip,
              sb4 alen_skip, sb4 /*rc_skip*/, ub4 maxsiz, ub4* cursiz, OraText* /*fmt*/, sb4 /*fmtl*/,
              sword /*fmtt*/) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) {
    const std::string name = PlaceholderArgument(sqlvar, sqlvl);
    if (opcode == OCI7_PIECEWISE) {
      BindPieces(statement, name, pvctx, ftype, indp);
      return;
    }
    if (opcode != OCI7_ARRAY_OF_STRUCT) throw InvalidArgument("opcode");
    if (pv_skip < 0 || ind_skip < 0 || alen_skip < 0) throw InvalidArgument("skip");
    BindValue(statement, cursor, name, pvctx, progvl, ftype, indp);
    TBindHandle& bind = statement.BindByName(name);
    bind.Lengths = alen;
    bind.ValueSkip = static_cast<ub4>(pv_skip);
    bind.IndicatorSkip = static_cast<ub4>(ind_skip);
    bind.LengthSkip = static_cast<ub4>(alen_skip);
    // With an element count it is a PL/SQL table, as with OCI 8's maxarr.
    if (cursiz != nullptr) {
      bind.MaxElements = maxsiz;
      bind.Elements = cursiz;
    }
  });
}

sword oexn(Cda_Def* cursor, sword iters, sword rowoff) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) {
    if (iters <= 0 || rowoff != 0) throw InvalidArgument(iters <= 0 ? "iters" : "rowoff");
    cursor->RowsProcessed = 0;
    if (statement.RanAtParse) {
      statement.RanAtParse = false;
      return;
    }
    if (!statement.PieceBinds.empty()) {
      ExecuteWithPieces(statement, cursor, static_cast<ub4>(iters));
      cursor->FunctionType = statement.FunctionCode();
      return;
    }
    // A query runs here and is fetched by ofen.
    const bool query = statement.Kind() == TSqlKind::Query;
    statement.Execute(statement.LiveService(), query ? 0 : static_cast<ub4>(iters), false);
    cursor->FunctionType = statement.FunctionCode();
    ReportRows(cursor, statement);
  });
}

sword odescr(Cda_Def* cursor, sword pos, sb4* dbsize, sb2* dbtype, sb1* cbuf, sb4* cbufl, sb4* dsize,
             sb2* prec, sb2* scale, sb2* nullok) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) {
    // A parsed query is described without running it.
    if (statement.Kind() == TSqlKind::Query && !statement.Executed())
      statement.Execute(statement.LiveService(), 0, true);
    if (pos <= 0 || static_cast<ub4>(pos) > statement.ParamCount()) throw EOciError(OraNotInSelectList);
    const TParamHandle& column = statement.Param(static_cast<ub4>(pos));
    const sb2 type = Oci7ColumnType(static_cast<ub2>(column.Type.DataType));
    if (dbtype != nullptr) *dbtype = type;
    if (dbsize != nullptr) *dbsize = column.Type.DataSize;
    if (dsize != nullptr) *dsize = column.Type.DataSize;
    if (prec != nullptr) *prec = static_cast<sb2>(column.Type.Precision);
    if (scale != nullptr) *scale = static_cast<sb2>(column.Type.Scale);
    if (nullok != nullptr) *nullok = column.Nullable ? 1 : 0;
    // The name is cut to the buffer, without a terminating NUL.
    if (cbufl != nullptr) {
      const auto length = std::min<std::size_t>(column.Name.size(), std::max<sb4>(*cbufl, 0));
      if (cbuf != nullptr) std::memcpy(cbuf, column.Name.data(), length);
      *cbufl = static_cast<sb4>(length);
    }
  });
}

sword odefin(Cda_Def* cursor, sword pos, ub1* buf, sword bufl, sword ftype, sword /*scale*/, sb2* indp,
             OraText* /*fmt*/, sword /*fmtl*/, sword /*fmtt*/, ub2* rlen, ub2* rcode) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) {
    DefineColumn(statement, pos, buf, bufl, ftype, indp, rlen, rcode);
  });
}

sword odefinps(Cda_Def* cursor, ub1 opcode, sword pos, ub1* bufctx, sb4 bufl, sword ftype, sword /*scale*/,
               sb2* indp, OraText* /*fmt*/, sb4 /*fmtl*/, sword /*fmtt*/, ub2* rlen, ub2* rcode, sb4 pv_skip,
               sb4 ind_skip, sb4 alen_skip, sb4 rc_skip) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) {
    if (opcode == OCI7_PIECEWISE) {
      if (pos <= 0) throw EOciError(OraNotInSelectList);
      DefinePieces(statement, static_cast<ub4>(pos), bufctx, ftype, indp);
      return;
    }
    if (opcode != OCI7_ARRAY_OF_STRUCT) throw InvalidArgument("opcode");
    if (pv_skip < 0 || ind_skip < 0 || alen_skip < 0 || rc_skip < 0) throw InvalidArgument("skip");
    TDefineHandle& define = DefineColumn(statement, pos, bufctx, bufl, ftype, indp, rlen, rcode);
    define.ValueSkip = static_cast<ub4>(pv_skip);
    define.IndicatorSkip = static_cast<ub4>(ind_skip);
    define.LengthSkip = static_cast<ub4>(alen_skip);
    define.CodeSkip = static_cast<ub4>(rc_skip);
  });
}

sword ofen(Cda_Def* cursor, sword nrows) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) {
    if (nrows <= 0) throw InvalidArgument("nrows");
    if (!statement.PieceDefines.empty()) {
      FetchWithPieces(statement, cursor, static_cast<ub4>(nrows));
      return;
    }
    sword status = OCI_SUCCESS;
    try {
      status = statement.Fetch(static_cast<ub4>(nrows));
    } catch (...) {
      // The rows before the one that failed were delivered and are counted.
      cursor->RowsProcessed = statement.RowCount();
      throw;
    }
    ReportRows(cursor, statement);
    if (status == OCI_SUCCESS_WITH_INFO) cursor->WarningFlags = AnyWarning | TruncationWarning;
    if (status == OCI_NO_DATA) throw EOciError(OraNoDataFound);
  });
}

sword ocan(Cda_Def* cursor) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) {
    statement.Transfer = {};
    statement.Cancel();
  });
}

sword ogetpi(Cda_Def* cursor, ub1* piecep, void** ctxpp, ub4* iterp, ub4* indexp) {
  return CursorCall(cursor,
                    [&](TOci7Cursor& statement) { GetPieceInfo(statement, piecep, ctxpp, iterp, indexp); });
}

sword osetpi(Cda_Def* cursor, ub1 piece, void* bufp, ub4* lenp) {
  return CursorCall(cursor, [&](TOci7Cursor& statement) { SetPieceInfo(statement, piece, bufp, lenp); });
}

} // extern "C"
