// Object calls (SqlTranslate.h): constructors of object and collection
// types, REF(alias) and VALUE(alias) of object tables, and an INSERT of one
// object into an object table.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectTables.h"
#include "oci-emulator/sql/SqlTokens.h"

#include <map>
#include <optional>

namespace {

// A call: [schema .] name ( arguments ).
struct TCall {
  // RewriteCalls and RewriteRowCall drop every token from here on, so a qualified call loses its
  // schema and "." as well.
  std::size_t First = NoToken; // the schema, or the name
  std::size_t Name = NoToken;
  // Open and Close hold the call's "(" and its matching ")"; CallAt returns no call when the ")"
  // is not found.
  std::size_t Open = NoToken;
  std::size_t Close = NoToken;
  std::string Schema; // as written, upper-cased; empty when not given
};

// The call whose name is at i, if the token there names one. The table of
// INSERT INTO t (...) and a type after AS are no calls.
std::optional<TCall> CallAt(const TTokens& tokens, std::size_t i) {
  // The name must be followed by "(" once insignificant tokens are skipped, so a bare name or
  // column is never a call.
  const std::size_t open = NextSig(tokens, i);
  if (!IsName(tokens[i]) || open == NoToken || !IsSymbol(tokens[open], "(")) return std::nullopt;
  TCall call;
  call.First = call.Name = i;
  call.Open = open;
  call.Close = MatchForward(tokens, open);
  // An unbalanced "(" gives no call, not a span running past the tokens.
  if (call.Close == NoToken || call.Close >= tokens.size()) return std::nullopt;
  const std::size_t previous = PrevSig(tokens, i);
  // With "s . f (" the call starts at the schema; a "." after anything but a name gives no call at
  // all.
  if (previous != NoToken && IsSymbol(tokens[previous], ".")) {
    const std::size_t schema = PrevSig(tokens, previous);
    if (schema == NoToken || !IsName(tokens[schema])) return std::nullopt;
    call.First = schema;
    call.Schema = NameOf(tokens[schema]);
  }
  // Tested against the token before First, so "INSERT INTO s.t (a, b)" is no call, qualified or
  // not.
  const std::size_t before = PrevSig(tokens, call.First);
  if (before != NoToken && (IsWord(tokens[before], "INTO") || IsWord(tokens[before], "AS")))
    return std::nullopt;
  return call;
}

// The arguments of a call: each its first and last significant token.
std::vector<std::pair<std::size_t, std::size_t>> Arguments(const TTokens& tokens, const TCall& call) {
  // Splits at commas of depth zero, so f(a, g(b, c)) gives two pairs: a..a and g..the inner ")".
  std::vector<std::pair<std::size_t, std::size_t>> arguments;
  std::size_t first = NoToken, last = NoToken;
  // The comma test comes before the depth update, so a comma inside nested parentheses never
  // splits.
  int depth = 0;
  for (std::size_t i = NextSig(tokens, call.Open); i != NoToken && i < call.Close; i = NextSig(tokens, i)) {
    if (depth == 0 && IsSymbol(tokens[i], ",")) {
      // An empty argument before a comma, as in f(, a) or f(a,, b), is ORA-00936.
      if (first == NoToken) throw EOciError(OraMissingExpression);
      arguments.emplace_back(first, last);
      first = NoToken;
      continue;
    }
    depth += IsSymbol(tokens[i], "(") ? 1 : IsSymbol(tokens[i], ")") ? -1 : 0;
    if (first == NoToken) first = i;
    last = i;
  }
  // f() gives no arguments; f(a,) ends in an empty argument after a comma and is ORA-00936.
  if (first != NoToken)
    arguments.emplace_back(first, last);
  else if (!arguments.empty())
    throw EOciError(OraMissingExpression);
  return arguments;
}

// The types the statement's calls construct, each looked up once.
class TConstructors {
public:
  TConstructors(sqlite3* db, const TSessionState& session) : FDb(db), FAccount(session.Account) {}

  // Caches by "SCHEMA.NAME", or ".NAME" when unqualified, and caches misses too, so an ordinary
  // function is looked up once per statement.
  const TObjectType* Type(const TTokens& tokens, const TCall& call) {
    const std::string name = NameOf(tokens[call.Name]);
    const std::string key = call.Schema + "." + name;
    auto found = FTypes.find(key);
    if (found == FTypes.end())
      found = FTypes.emplace(key, FindObjectType(FDb, FAccount, call.Schema, name)).first;
    // The pointer refers into a std::map node, which never moves, so it stays valid as long as
    // this object.
    return found->second ? &*found->second : nullptr;
  }

private:
  sqlite3* FDb;
  std::string FAccount;
  std::map<std::string, std::optional<TObjectType>> FTypes;
};

// True only for a declared named type with the same schema and name; a scalar attribute never
// matches a constructor.
bool SameType(const TObjectType& type, const TTypeAttribute& declared) {
  return declared.DataType == OraTypeNamed && declared.TypeSchema == type.Schema &&
         declared.TypeName == type.Name;
}

// The constructor call that is exactly the tokens first to last, if any.
std::optional<TCall> CallSpanning(const TTokens& tokens, std::size_t first, std::size_t last) {
  // Allows first to be a schema followed by ".", so an argument written as "s.t(...)" is found as
  // a whole.
  std::size_t name = first;
  const std::size_t dot = NextSig(tokens, first);
  if (dot != NoToken && IsSymbol(tokens[dot], ".")) name = NextSig(tokens, dot);
  if (name == NoToken) return std::nullopt;
  const std::optional<TCall> call = CallAt(tokens, name);
  // The call must cover the whole argument: t(1) + 1 or t(1).x is no constructor argument here.
  if (!call || call->First != first || call->Close != last) return std::nullopt;
  return call;
}

// ORA-02315 for a wrong number of arguments, ORA-22909 past a VARRAY's
// limit, ORA-00932 for a constructor given where its type does not go.
void CheckConstructor(const TTokens& tokens, const TCall& call, const TObjectType& type,
                      TConstructors& constructors) {
  // Only arguments that are themselves constructors of known types get their type checked; other
  // expressions are not checked.
  const auto arguments = Arguments(tokens, call);
  const bool object = type.TypeCode == TypeCodeObject;
  // An object type needs exactly one argument per attribute; a collection takes any count, at most
  // MaxElements for a VARRAY.
  if (object && arguments.size() != type.Attributes.size()) throw EOciError(OraConstructorArguments);
  // Example: a VARRAY limited to 3 given 4 arguments is ORA-22909; given none, it passes.
  if (type.CollectionCode == CollectionVarray && arguments.size() > std::size_t(type.MaxElements))
    throw EOciError(OraVarrayLimit);
  for (std::size_t a = 0; a < arguments.size(); ++a) {
    const std::optional<TCall> inner = CallSpanning(tokens, arguments[a].first, arguments[a].second);
    const TObjectType* innerType = inner ? constructors.Type(tokens, *inner) : nullptr;
    // For a collection, every argument is checked against the first attribute's declared type.
    const TTypeAttribute& declared = object ? type.Attributes[a] : type.Attributes.front();
    if (innerType != nullptr && !SameType(*innerType, declared))
      throw EOciError(OraInconsistentTypes,
                      "inconsistent datatypes: expected " +
                          (declared.TypeName.empty() ? std::string("a scalar value")
                                                     : declared.TypeSchema + "." + declared.TypeName) +
                          " got " + innerType->Schema + "." + innerType->Name);
  }
}

// The table an alias (or a table's own name) of the query block at select
// stands for in its FROM clause, or empty.
std::string TableOfAlias(const TTokens& tokens, std::size_t select, const std::string& alias) {
  // Only this block's FROM clause is searched; aliases of enclosing blocks are not seen.
  const TBlock block = BlockAt(tokens, select);
  if (block.From == NoToken) return {};
  // Tokens inside parentheses, such as a subquery in FROM, are skipped.
  int depth = 0;
  bool sourceStarts = true;
  for (std::size_t i = NextSig(tokens, block.From); i != NoToken && i < block.FromEnd;
       i = NextSig(tokens, i)) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth != 0) continue;
    // A comma or JOIN starts a new source, so in FROM a x JOIN b y ON ... both a and b are
    // candidates.
    if (IsSymbol(tokens[i], ",") || IsWord(tokens[i], "JOIN")) {
      sourceStarts = true;
      continue;
    }
    // Only a source's first token can be its table; later tokens such as an alias or ON condition
    // are passed over, as is a source starting with "(".
    if (!sourceStarts || !IsName(tokens[i])) {
      sourceStarts = false;
      continue;
    }
    sourceStarts = false;
    const std::string table = NameOf(tokens[i]);
    const std::size_t next = NextSig(tokens, i);
    const bool aliased = next != NoToken && next < block.FromEnd && IsName(tokens[next]);
    // An aliased source matches only its alias: for FROM PEOPLE P, "P" gives "PEOPLE" but "PEOPLE"
    // gives nothing.
    if ((aliased ? NameOf(tokens[next]) : table) == alias) return table;
  }
  return {};
}

// The name NameSelectList gave the select-list item that is exactly the
// call, or empty.
std::string ItemName(const TTokens& tokens, const TCall& call) {
  // The call must be a whole select-list item followed by AS and a name, as in SELECT x, t(1) AS
  // N.
  const std::size_t before = PrevSig(tokens, call.First);
  const std::size_t as = NextSig(tokens, call.Close);
  const std::size_t name = as == NoToken ? NoToken : NextSig(tokens, as);
  if (before == NoToken || name == NoToken || !IsWord(tokens[as], "AS")) return {};
  // A call inside a larger expression, such as 1 + t(1) AS N, has another token before it and
  // gives no name.
  if (!(IsWord(tokens[before], "SELECT") || IsSymbol(tokens[before], ",") ||
        IsWord(tokens[before], "DISTINCT") || IsWord(tokens[before], "UNIQUE") ||
        IsWord(tokens[before], "ALL")))
    return {};
  return NameOf(tokens[name]);
}

// REF(alias) and VALUE(alias) of an object table.
void RewriteRowCall(const TTokens& tokens, const TCall& call, sqlite3* db, const TSessionState& session,
                    TEdits& edits, TTranslation& translation) {
  // The argument must be one name token; REF(), REF(a.b) and REF(a, b) are ORA-00904.
  const auto arguments = Arguments(tokens, call);
  if (arguments.size() != 1 || arguments[0].first != arguments[0].second ||
      !IsName(tokens[arguments[0].first]))
    throw EOciError(OraInvalidIdentifier);
  const std::string alias = NameOf(tokens[arguments[0].first]);
  // The nearest SELECT that owns the call decides which FROM clause holds the alias.
  const std::size_t select = OwnerSelect(tokens, call.Name);
  // Only an UPDATE without such a SELECT is reported as unimplemented; any other statement falls
  // through to ORA-00904 below.
  if (select == NoToken && IsWord(tokens[FirstSig(tokens)], "UPDATE"))
    throw EOciError(OraUnimplementedFeature, "unimplemented feature: the emulator does not run REF and VALUE "
                                             "of the row an UPDATE changes");
  const std::string table = select == NoToken ? std::string() : TableOfAlias(tokens, select, alias);
  const std::optional<TObjectTable> found =
      table.empty() ? std::nullopt : FindObjectTable(db, session.Account, table);
  // Also raised when the alias stands for a table that is not an object table.
  if (!found) throw EOciError(OraInvalidIdentifier, "\"" + alias + "\": invalid identifier");
  const TObjectType* type = &found->Type;
  const std::string qualifier = QuotedIdentifier(alias) + ".";
  const bool ref = IsWord(tokens[call.Name], "REF");
  std::string text;
  if (ref) {
    // The OID is read from OCIEMU_OIDS by the table name and the aliased row's _ROWID_.
    text = "OCIEMU_MAKE_REF(" + QuotedText(type->Schema) + ", " + QuotedText(type->Name) + ", " +
           QuotedText(found->Owner) + ", " + QuotedText(table) +
           ", (SELECT OID FROM OCIEMU_OIDS WHERE TABLE_NAME = " + QuotedText(table) +
           " AND ROW_ID = " + qualifier + "_ROWID_))";
  } else {
    // Rebuilds the object from the row's own columns, one per attribute in declared order, each
    // qualified by the alias.
    text = "OCIEMU_OBJECT(" + QuotedText(type->Schema) + ", " + QuotedText(type->Name);
    for (const TTypeAttribute& attribute : type->Attributes)
      text += ", " + qualifier + QuotedIdentifier(attribute.Name);
    text += ")";
  }
  // Every token of the call is dropped and the text attached after its ")", so the text takes the
  // call's place.
  for (std::size_t i = call.First; i <= call.Close; ++i)
    edits.Dropped.insert(i);
  edits.After[call.Close] += text;
  // Gives the select item the object's type, or a REF to it when ref is set.
  if (const std::string name = ItemName(tokens, call); !name.empty())
    translation.ExpressionTypes[name] = NamedColumnType(*type, ref);
}

// Constructors and row calls as the SQL functions of ObjectTables.h.
TTokens RewriteCalls(const TTokens& tokens, sqlite3* db, const TSessionState& session,
                     TTranslation& translation) {
  // One cache serves the whole statement, including the nested calls CheckConstructor looks up.
  TConstructors constructors(db, session);
  TEdits edits;
  // Indexes refer to the original tokens and all edits are applied together at the end, so
  // constructors nested in arguments are rewritten in the same pass.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::optional<TCall> call = CallAt(tokens, i);
    if (!call) continue;
    // Only unqualified names are row functions; s.REF(...) is treated like any other call that may
    // be a constructor.
    if (call->Schema.empty() && IsWord(tokens[i], "DEREF"))
      throw EOciError(OraUnimplementedFeature, "unimplemented feature: the emulator does not run DEREF");
    if (call->Schema.empty() && (IsWord(tokens[i], "REF") || IsWord(tokens[i], "VALUE"))) {
      RewriteRowCall(tokens, *call, db, session, edits, translation);
      // Skips the argument, so the alias is never taken for a call.
      i = call->Close;
      continue;
    }
    const TObjectType* type = constructors.Type(tokens, *call);
    // A call that names no object type, such as an ordinary function, stays as written.
    if (type == nullptr) continue;
    CheckConstructor(tokens, *call, *type, constructors);
    // Drops the schema, "." and name; the output's schema comes from the type found, not from the
    // text.
    for (std::size_t k = call->First; k <= call->Name; ++k)
      edits.Dropped.insert(k);
    edits.After[call->Name] += "OCIEMU_OBJECT";
    // Example: point(1, 2) of a type in schema S becomes OCIEMU_OBJECT('S', 'POINT', 1, 2);
    // point() gets no trailing comma.
    edits.After[call->Open] += QuotedText(type->Schema) + ", " + QuotedText(type->Name) +
                               (Arguments(tokens, *call).empty() ? "" : ", ");
    if (const std::string name = ItemName(tokens, *call); !name.empty())
      translation.ExpressionTypes[name] = NamedColumnType(*type, false);
  }
  return edits.Apply(tokens);
}

// One value for every attribute of an object table: the tokens first to
// last, an object value, as each of its attributes (OCIEMU_ATTRIBUTE).
TTokens SpreadValue(const TTokens& tokens, std::size_t first, std::size_t last, const TObjectType& type,
                    TEdits& edits) {
  // Spreading is needed only for two or more attributes; with one, the statement is returned as
  // given.
  if (type.Attributes.size() < 2) return tokens;
  std::string value;
  // All tokens, insignificant ones included, are joined into one text, which is written out again
  // for each attribute.
  for (std::size_t k = first; k <= last; ++k)
    value += tokens[k].Text;
  std::string spread;
  // Positions count from 1: for three attributes and value :v this gives OCIEMU_ATTRIBUTE(:v, 'S',
  // 'T', 1) through (..., 3).
  for (std::size_t a = 1; a <= type.Attributes.size(); ++a)
    spread += std::string(a == 1 ? "" : ", ") + "OCIEMU_ATTRIBUTE(" + value + ", " + QuotedText(type.Schema) +
              ", " + QuotedText(type.Name) + ", " + std::to_string(a) + ")";
  for (std::size_t k = first; k <= last; ++k)
    edits.Dropped.insert(k);
  edits.After[last] += spread;
  return edits.Apply(tokens);
}

// INSERT INTO x SELECT item FROM ...: one item for an object table of
// several attributes is an object value, without the name NameSelectList gave
// it.
TTokens SpreadSelectedObject(const TTokens& tokens, std::size_t select, const TObjectType& type) {
  // Collects the first select item up to FROM at depth zero; a top-level comma means several
  // items, and the statement is left unchanged.
  std::vector<std::size_t> item;
  int depth = 0;
  for (std::size_t i = NextSig(tokens, select); i != NoToken; i = NextSig(tokens, i)) {
    if (depth == 0 && (IsWord(tokens[i], "FROM") || IsSymbol(tokens[i], ","))) {
      if (IsSymbol(tokens[i], ",")) return tokens;
      break;
    }
    depth += IsSymbol(tokens[i], "(") ? 1 : IsSymbol(tokens[i], ")") ? -1 : 0;
    item.push_back(i);
  }
  // Strips a trailing "AS name"; the size check leaves a two-token item whole.
  if (item.size() > 2 && IsWord(tokens[item[item.size() - 2]], "AS")) item.resize(item.size() - 2);
  // *, an item led by DISTINCT, UNIQUE or ALL, and an empty item are left alone.
  if (item.empty() || IsSymbol(tokens[item.back()], "*") || IsWord(tokens[item.front()], "DISTINCT") ||
      IsWord(tokens[item.front()], "UNIQUE") || IsWord(tokens[item.front()], "ALL"))
    return tokens;
  TEdits edits;
  // After the strip, item.back() is the token before AS, so the alias is found here and dropped
  // from the output.
  const std::size_t as = NextSig(tokens, item.back());
  if (as != NoToken && IsWord(tokens[as], "AS")) {
    edits.Dropped.insert(as);
    edits.Dropped.insert(NextSig(tokens, as));
  }
  return SpreadValue(tokens, item.front(), item.back(), type, edits);
}

// INSERT INTO x VALUES (t(...)) of an object table x of type t takes the
// constructor's arguments as its columns; INSERT INTO x VALUES (value) and
// INSERT INTO x SELECT value ... of another object value take each attribute
// of the value.
TTokens SpreadObjectInsert(const TTokens& tokens, sqlite3* db, const TSessionState& session) {
  // Only INSERT INTO name VALUES or SELECT is handled; a column list puts "(" where VALUES is
  // expected, and the statement is left unchanged.
  const std::size_t insert = FirstSig(tokens);
  const std::size_t into = insert == NoToken ? NoToken : NextSig(tokens, insert);
  const std::size_t table = into == NoToken ? NoToken : NextSig(tokens, into);
  const std::size_t values = table == NoToken ? NoToken : NextSig(tokens, table);
  if (values == NoToken || !IsWord(tokens[insert], "INSERT") || !IsWord(tokens[into], "INTO") ||
      !IsName(tokens[table]))
    return tokens;
  const std::optional<TObjectTable> found = FindObjectTable(db, session.Account, NameOf(tokens[table]));
  if (!found) return tokens;
  const TObjectType& type = found->Type;
  if (IsWord(tokens[values], "SELECT")) return SpreadSelectedObject(tokens, values, type);
  const std::size_t open = NextSig(tokens, values);
  if (open == NoToken || !IsWord(tokens[values], "VALUES") || !IsSymbol(tokens[open], "(")) return tokens;
  // The VALUES list is treated as a call so Arguments can split it.
  TCall list;
  list.Open = open;
  list.Close = MatchForward(tokens, open);
  if (list.Close == NoToken || list.Close >= tokens.size()) return tokens;
  const auto items = Arguments(tokens, list);
  // Only a single value can stand for a whole row of the object table.
  if (items.size() != 1) return tokens;
  const auto [first, last] = items.front();
  TEdits edits;
  // OCIEMU_OBJECT('OWNER', 'TYPE', arguments...) of the table's type.
  const std::optional<TCall> call = CallAt(tokens, first);
  if (call && call->Close == last && IsWord(tokens[call->Name], "OCIEMU_OBJECT")) {
    const auto arguments = Arguments(tokens, *call);
    // Matched by the exact quoted text of the first two arguments; a constructor of any other type
    // is spread like any other object value below.
    if (arguments.size() >= 2 && tokens[arguments[0].first].Text == QuotedText(type.Schema) &&
        tokens[arguments[1].first].Text == QuotedText(type.Name)) {
      // Example: OCIEMU_OBJECT('S', 'T', 1, 2) for a type of three attributes is ORA-02315.
      if (arguments.size() - 2 != type.Attributes.size()) throw EOciError(OraConstructorArguments);
      // The first attribute value, or the ")" when the type has none; everything before it, from
      // the name through the second quoted name and its comma, is dropped.
      const std::size_t keptFrom = arguments.size() > 2 ? arguments[2].first : call->Close;
      for (std::size_t k = call->First; k < keptFrom; ++k)
        edits.Dropped.insert(k);
      edits.Dropped.insert(call->Close);
      // So VALUES (OCIEMU_OBJECT('S', 'T', 1, 2)) becomes VALUES (1, 2).
      return edits.Apply(tokens);
    }
  }
  return SpreadValue(tokens, first, last, type, edits);
}

} // namespace

std::set<std::string> ObjectCallNames(const TTokens& tokens, sqlite3* db, const TSessionState& session) {
  // The row-function names are always in the set, whether or not the statement uses them.
  std::set<std::string> names = {"REF", "VALUE", "DEREF"};
  TConstructors constructors(db, session);
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (const std::optional<TCall> call = CallAt(tokens, i);
        call && constructors.Type(tokens, *call) != nullptr)
      names.insert(NameOf(tokens[i]));
  return names;
}

TTokens RewriteObjectCalls(const TTokens& tokens, sqlite3* db, const TSessionState& session,
                           TTranslation& translation) {
  const std::size_t first = FirstSig(tokens);
  // An empty statement and any CREATE come back unchanged.
  if (first == NoToken || IsWord(tokens[first], "CREATE")) return tokens;
  // The order matters: SpreadObjectInsert knows constructors only in the OCIEMU_OBJECT form that
  // RewriteCalls writes.
  return SpreadObjectInsert(RewriteCalls(tokens, db, session, translation), db, session);
}
