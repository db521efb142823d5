/*
 * Runs one iteration of a planned PL/SQL block against the session's SQLite database. RunBlock
 * builds a TBlockRun and walks the plan's statements in order. OPEN ... FOR opens a query on
 * another statement handle, a compile-error step turns an error cursor into one report, a null
 * step does nothing, and every other step is run as a select whose single row goes into host
 * variables. Host variables are found among the block's binds by name, and a bind with MaxElements
 * above 0 is a PL/SQL table whose elements are tracked per bind for the run. After the last step,
 * the tables' new element counts and gaps are written back to the client's buffers.
 */
#include "oci-emulator/oci/PlSqlRunner.h"

#include "oci-emulator/oci/LongPieces.h"
#include "oci-emulator/oci/PackedValues.h"
#include "oci-emulator/oci/ResultColumns.h"
#include "oci-emulator/oci/Statement.h"
#include "oci-emulator/sql/CompileErrorReport.h"
#include "oci-emulator/sql/PlSqlBlocks.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

namespace {

// A PL/SQL table's elements while the block runs.
struct TTable {
  // Read once from the client's *curelep, when the table is first used in this run.
  ub4 Incoming = 0;             // elements 1..Incoming came in
  // Holds the indexes the block has assigned. An index can be read if it came in or was assigned.
  std::set<long long> Assigned; // within 1..maxarr
};

// Holds the state of one run, so tables are rebuilt from the client's buffers on every iteration.
class TBlockRun {
public:
  TBlockRun(TStmtHandle& block, TSvcCtxHandle& service, ub4 iteration)
      : FBlock(block), FService(service), FDatabase(service.SessionDatabase()), FIteration(iteration) {}

  // A step that throws leaves the later steps unrun and skips ReturnTables, so the client's
  // element counts stay as they came in.
  void Run(const TBlockPlan& plan) {
    for (const TBlockStatement& statement : plan.Statements) {
      if (statement.Kind == TBlockStep::Open)
        Open(statement);
      else if (statement.Kind == TBlockStep::CompileErrorReport)
        ReportCompileErrors(statement);
      else if (statement.Kind != TBlockStep::Null)
        Select(statement);
    }
    ReturnTables();
  }

private:
  // Builds a PLS-00382 compile error placed at the statement's line and column.
  static EOciError WrongType(const TBlockStatement& statement, const std::string& why) {
    return BlockCompileError(statement.Line, statement.Column,
                             "PLS-00382: expression is of wrong type: " + why);
  }

  // The bind a variable names, as a table where the variable is an element
  // and as a plain bind where it is not.
  const TBindHandle& Bound(const TBlockVariable& variable, const TBlockStatement& statement) const {
    // A variable with no bind is ORA not-all-bound. An element of a plain bind, or a bare name for
    // a table bind, is PLS-00382.
    const auto& binds = FBlock.Binds();
    const auto it = binds.find(variable.Name);
    if (it == binds.end()) throw EOciError(OraNotAllBound);
    const TBindHandle& bind = *it->second;
    if (variable.Element && bind.MaxElements == 0)
      throw WrongType(statement, ":" + variable.Name + " is not bound as a PL/SQL table");
    if (!variable.Element && bind.MaxElements > 0)
      throw WrongType(statement,
                      ":" + variable.Name + " is bound as a PL/SQL table; name one of its elements");
    return bind;
  }

  // A bind that holds a value the block reads or writes.
  const TBindHandle& ValueBind(const TBlockVariable& variable, const TBlockStatement& statement) const {
    const TBindHandle& bind = Bound(variable, statement);
    // Beyond Bound, this also refuses REF cursors and object types, which hold no plain value.
    if (bind.Dty == SQLT_RSET) throw WrongType(statement, ":" + variable.Name + " is a REF cursor");
    if (IsObjectType(bind.Dty))
      throw EOciError(OraUnimplementedFeature,
                      "unimplemented feature: the emulator's PL/SQL takes no object or REF host variables");
    return bind;
  }

  TTable& Table(const TBindHandle& bind) {
    // Only the first use of a bind validates *curelep against MaxElements. For example,
    // MaxElements 10 with *curelep 3 makes elements 1 to 3 readable, while a nil curelep or
    // *curelep 11 is an invalid argument.
    const auto [it, added] = FTables.try_emplace(&bind);
    if (added) {
      if (bind.Elements == nullptr || *bind.Elements > bind.MaxElements) throw InvalidArgument("curelep");
      it->second.Incoming = *bind.Elements;
    }
    return it->second;
  }

  // Where in its bind's buffers a variable is: a table's element, or a plain
  // bind's value of this iteration.
  ub4 Slot(const TBlockVariable& variable) const {
    // Element indexes count from 1 while slots count from 0, so :t(3) uses slot 2. A plain
    // variable uses the execute iteration's slot.
    return variable.Element ? ub4(variable.Index - 1) : FIteration;
  }

  TBindSource Source(const TBlockStatement& statement) {
    // Called for each placeholder in the prepared SQL. A name listed in Elements is a table
    // element, and any other name is a plain variable with that name.
    return [this, &statement](sqlite3_stmt* stmt, int index, const std::string& name) {
      const auto element = statement.Elements.find(name);
      const TBlockVariable variable =
          element != statement.Elements.end() ? element->second : TBlockVariable{name};
      const TBindHandle& bind = ValueBind(variable, statement);
      if (variable.Element) {
        const TTable& table = Table(bind);
        // Reading an element that neither came in nor was assigned is no data found. With Incoming
        // 3 and Assigned {5}, :t(4) fails while :t(5) binds.
        const bool present = (variable.Index >= 1 && variable.Index <= table.Incoming) ||
                             table.Assigned.count(variable.Index) == 1;
        if (!present) throw EOciError(OraNoDataFound);
      }
      bind.Apply(stmt, index, Slot(variable));
    };
  }

  // How the translation must read the statement's placeholders.
  TBindTypes BindTypes(const TBlockStatement& statement) const {
    TBindTypes types;
    // Only placeholders that have a bind add a type; missing binds fail later, when Source
    // resolves them.
    for (const std::string& name : RewritePlaceholders(statement.Query).Names) {
      const auto element = statement.Elements.find(name);
      const auto& binds = FBlock.Binds();
      const auto bind = binds.find(element != statement.Elements.end() ? element->second.Name : name);
      if (bind != binds.end()) NoteBindType(types, name, bind->second->Dty);
    }
    return types;
  }

  // The statement's query, translated and prepared with its binds.
  TSqliteStatement Prepare(const TBlockStatement& statement, TTranslation& translation) {
    sqlite3* db = FDatabase.Handle();
    try {
      translation = TranslateSql(statement.Query, db, FDatabase.State(), BindTypes(statement));
      return PrepareBound(db, translation.Sql, Source(statement), 0);
    } catch (const EOciError& error) {
      // An assignment's expression is PL/SQL's: a function SQL does not know
      // is a name PL/SQL finds undeclared.
      if (statement.Kind != TBlockStep::Assign || error.Number() != OraInvalidIdentifier) throw;
      throw BlockCompileError(statement.Line, statement.Column,
                              "PLS-00201: identifier must be declared: " + error.Message());
    }
  }

  // Whether the query stands on a row.
  bool Step(sqlite3_stmt* query) {
    const int result = sqlite3_step(query);
    // Any SQLite result other than a row or done becomes a SqliteError.
    if (result != SQLITE_ROW && result != SQLITE_DONE) throw SqliteError(FDatabase.Handle(), result, 0);
    return result == SQLITE_ROW;
  }

  // A SELECT INTO, or an assignment as the select of its value.
  void Select(const TBlockStatement& statement) {
    TTranslation translation;
    const TSqliteStatement query = Prepare(statement, translation);
    const auto step = [&] { return Step(query.get()); };
    // No row is no data found. A second row is too many rows, but it is checked only after the
    // first row's values are already assigned.
    if (!step()) throw EOciError(OraNoDataFound);
    const auto columns = static_cast<std::size_t>(sqlite3_column_count(query.get()));
    // The column count must match the target count exactly.
    if (columns < statement.Targets.size()) throw EOciError(OraNotEnoughValues);
    if (columns > statement.Targets.size()) throw EOciError(OraTooManyValues);
    for (std::size_t i = 0; i < columns; ++i) {
      const TColumnType type = ResultColumnType(query.get(), static_cast<int>(i), translation.ExpressionTypes,
                                                FDatabase.State().Account, true);
      if (IsObjectColumn(type)) throw ObjectDefineRefused(type);
      Assign(statement, statement.Targets[i], query.get(), static_cast<int>(i), type);
    }
    if (step()) throw EOciError(OraTooManyRows);
  }

  // The compile-error block: its cursor's rows, and the report its loop
  // builds from them assigned to its variable.
  void ReportCompileErrors(const TBlockStatement& statement) {
    TTranslation translation;
    const TSqliteStatement rows = Prepare(statement, translation);
    std::vector<TReportedError> errors;
    while (Step(rows.get()))
      errors.push_back({ColumnText(rows.get(), 0).value_or(""), ColumnText(rows.get(), 1).value_or(""),
                        ColumnText(rows.get(), 2)});
    const std::string report = CompileErrorReport(errors);
    // An empty report leaves ?1 unbound, and an unbound SQLite parameter is NULL, so the variable
    // gets NULL.
    const TSqliteStatement value = PrepareChecked(FDatabase.Handle(), "SELECT ?1");
    if (!report.empty())
      sqlite3_bind_text(value.get(), 1, report.c_str(), static_cast<int>(report.size()), SQLITE_TRANSIENT);
    Step(value.get());
    const TColumnType type = ResultColumnType(value.get(), 0, {}, FDatabase.State().Account, true);
    Assign(statement, statement.Targets.front(), value.get(), 0, type);
  }

  static std::optional<std::string> ColumnText(sqlite3_stmt* query, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
    if (text == nullptr) return std::nullopt;
    // The length comes from sqlite3_column_bytes, so a NUL inside the text is kept.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(query, column)));
  }

  void Assign(const TBlockStatement& statement, const TBlockVariable& variable, sqlite3_stmt* query,
              int column, const TColumnType& type) {
    const TBindHandle& bind = ValueBind(variable, statement);
    if (variable.Element) {
      TTable& table = Table(bind);
      // Assignment accepts indexes 1 to MaxElements. With MaxElements 10, assigning :t(11) is a
      // host array index error.
      if (variable.Index < 1 || variable.Index > bind.MaxElements) throw EOciError(OraHostArrayIndex);
      table.Assigned.insert(variable.Index);
    }
    const TConnectionLock lock(query);
    // Goes to the client through its out-bind callback once the block has run.
    if (bind.DataAtExec) {
      bind.Pieces = ColumnPieceValue(query, column, bind.Dty, type, FDatabase.State());
      return;
    }
    // A true result from StoreColumn is reported as a PL/SQL value error.
    if (StoreColumn(query, column, bind.Output(Slot(variable)), type, FDatabase.State()))
      throw EOciError(OraPlSqlValue);
  }

  void Open(const TBlockStatement& statement) {
    const TBlockVariable& cursor = statement.Targets.front();
    const TBindHandle& bind = Bound(cursor, statement);
    if (bind.Dty != SQLT_RSET)
      throw WrongType(statement, "OPEN ... FOR needs a REF cursor, and :" + cursor.Name +
                                     " is not bound as one (SQLT_RSET)");
    void* handle = nullptr;
    // The bind's buffer holds the statement handle's pointer. It is copied out with memcpy, and a
    // nil buffer leaves the pointer nil, which makes it an invalid cursor.
    if (bind.Value != nullptr) std::memcpy(&handle, bind.Value, sizeof handle);
    auto* target = static_cast<TStmtHandle*>(HandleRegistry::Find(handle, OCI_HTYPE_STMT));
    // The block's own handle cannot serve as the cursor it opens.
    if (target == nullptr || target == &FBlock) throw EOciError(OraInvalidCursor);
    target->OpenCursor(FService, statement.Query, BindTypes(statement), Source(statement));
    // Indicator 0 marks the cursor as not null; a nil indicator array is left alone.
    WriteElement(bind.Indicator, 0, 0, sb2{0});
  }

  void ReturnTables() {
    for (const auto& [bind, table] : FTables) {
      if (table.Assigned.empty()) continue;
      // For example, Incoming 2 and Assigned {5} give highest 5. Elements 3 and 4 get indicator -1
      // and *curelep becomes 5, while a table the block never assigned keeps the client's count.
      const auto highest = static_cast<ub4>(std::max<long long>(table.Incoming, *table.Assigned.rbegin()));
      for (ub4 k = table.Incoming + 1; k < highest; ++k)
        if (table.Assigned.count(k) == 0)
          WriteElement(bind->Indicator, k - 1, bind->IndicatorSkip, sb2{-1});
      *bind->Elements = highest;
    }
  }

  TStmtHandle& FBlock;
  TSvcCtxHandle& FService;
  TDatabase& FDatabase;
  const ub4 FIteration;
  // Keyed by bind address, so each bind has one table for the whole run.
  std::map<const TBindHandle*, TTable> FTables;
};

} // namespace

void RunBlock(const TBlockPlan& plan, TStmtHandle& block, TSvcCtxHandle& service, ub4 iteration) {
  TBlockRun(block, service, iteration).Run(plan);
}
