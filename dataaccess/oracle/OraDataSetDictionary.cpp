// Field origins and default values of the Oracle dataset, from its statement's
// select and FROM lists and from the data dictionary (all_tab_columns).
//
// Names are compared as the dictionary holds them: a quoted name without its
// quotes, any other upper-cased. The dictionary is asked with the owner and
// table names bound, one pair per table, never spliced into the text: a
// quoted name may hold a quote.

#include "dataaccess/oracle/OraDataSet.h"

#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraParser.h"
#include "dataaccess/oracle/OraSQLText.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/SysUtils.h"
#include "framework/data/Fields.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A table of the FROM list.
struct TFromTable {
  std::string Owner;
  std::string Name;  // without the owner
  std::string Alias; // the name when the list gives none
  std::string Full;  // as origins name it: the owner, ".", the name when an owner was given
};

// An item of the select list.
struct TSelectItem {
  std::string Prefix;    // the table it names, empty when unqualified
  int Table = -1;        // the FROM table the prefix names; -1 when none
  std::string Column;    // "*" for every column; empty for an expression
  std::string FieldName; // the field it gives; empty for an expression without alias
};

// A column the dictionary knows.
struct TDictColumn {
  int Table; // index into the FROM tables
  std::string Column;
  std::string Default;
};

struct TToken {
  int Code;
  std::string Text;
};

bool IsQuoted(const std::string& Name) {
  return Name.size() >= 2 && Name.front() == '"' && Name.back() == '"';
}

std::string DictionaryName(const std::string& Name) {
  return IsQuoted(Name) ? Name.substr(1, Name.size() - 2) : UpperCase(Name);
}

// Keywords of the lexer's table name columns and aliases too ("BODY", "IS").
bool IsWord(int Code) {
  return Code == lcIdent || Code >= lxSELECT;
}

// Splits "owner.table" at its first point outside double quotes.
TFromTable FromTable(const TTableInfo& Info, const std::string& User) {
  TFromTable Table;
  bool Quoted = false;
  std::size_t Point = std::string::npos;
  for (std::size_t i = 0; i < Info.Name.size() && Point == std::string::npos; ++i) {
    if (Info.Name[i] == '"') Quoted = !Quoted;
    if (Info.Name[i] == '.' && !Quoted) Point = i;
  }
  if (Point == std::string::npos) {
    Table.Owner = UpperCase(User);
    Table.Name = DictionaryName(Info.Name);
    Table.Full = Table.Name;
  } else {
    Table.Owner = DictionaryName(Info.Name.substr(0, Point));
    Table.Name = DictionaryName(Info.Name.substr(Point + 1));
    Table.Full = Table.Owner + "." + Table.Name;
  }
  Table.Alias = Info.Alias.empty() ? Table.Name : DictionaryName(Info.Alias);
  return Table;
}

// The select list's items as token lists, split at the commas of depth 0.
std::vector<std::vector<TToken>> SelectListTokens(const std::string& SQL) {
  std::vector<std::vector<TToken>> Items;
  TOraParser Parser(SQL.c_str());
  Parser.OmitComment = true;
  if (Parser.ToLexem(lxSELECT) != lxSELECT) return Items;
  Items.emplace_back();
  int Depth = 0;
  std::string Lexem;
  int Code;
  while ((Code = Parser.GetNext(Lexem)) != lcEnd) {
    if (Depth == 0 && (Code == lxFROM || Code == lxINTO)) break;
    if (Code == lcSymbol && Lexem == "(") ++Depth;
    if (Code == lcSymbol && Lexem == ")" && Depth > 0) --Depth;
    if (Depth == 0 && Code == lxComma) {
      Items.emplace_back();
      continue;
    }
    Items.back().push_back({Code, Lexem});
  }
  // DISTINCT, UNIQUE or ALL before the first item belong to the statement.
  std::vector<TToken>& First = Items.front();
  if (First.size() > 1 && First[0].Code == lcIdent &&
      (SameText(First[0].Text, "DISTINCT") || SameText(First[0].Text, "UNIQUE") ||
       SameText(First[0].Text, "ALL")))
    First.erase(First.begin());
  return Items;
}

// Reads "*", "prefix.*", "column", "prefix.column" or "owner.table.column",
// with an alias after the column forms; anything else is an expression, whose
// alias is a last word that no operator precedes.
TSelectItem ParseItem(std::vector<TToken> Tokens) {
  TSelectItem Item;
  if (Tokens.empty()) return Item;
  std::string Alias;
  const std::size_t n = Tokens.size();
  const bool AfterValue = n >= 2 && (Tokens[n - 2].Code == lxAS || IsWord(Tokens[n - 2].Code) ||
                                     Tokens[n - 2].Code == lcNumber || Tokens[n - 2].Code == lcString ||
                                     (Tokens[n - 2].Code == lcSymbol && Tokens[n - 2].Text == ")"));
  // A keyword last (END of a CASE) is no alias.
  if (Tokens.back().Code == lcIdent && AfterValue) {
    Alias = DictionaryName(Tokens.back().Text);
    Tokens.pop_back();
    if (Tokens.back().Code == lxAS) Tokens.pop_back();
  }
  std::vector<std::string> Path; // the names between points
  bool Simple = !Tokens.empty();
  for (std::size_t i = 0; i < Tokens.size() && Simple; ++i) {
    const bool Name = i % 2 == 0;
    if (Name && (IsWord(Tokens[i].Code) || Tokens[i].Code == lxAsterisk))
      Path.push_back(Tokens[i].Code == lxAsterisk ? "*" : DictionaryName(Tokens[i].Text));
    else if (Name || Tokens[i].Code != lxPoint)
      Simple = false;
  }
  Simple = Simple && Tokens.size() % 2 == 1 && Path.size() <= 3;
  for (std::size_t i = 0; Simple && i + 1 < Path.size(); ++i)
    Simple = Path[i] != "*";
  if (!Simple) {
    Item.FieldName = Alias;
    return Item;
  }
  Item.Column = Path.back();
  Path.pop_back();
  for (const std::string& Part : Path)
    Item.Prefix += (Item.Prefix.empty() ? "" : ".") + Part;
  if (Item.Column != "*") Item.FieldName = Alias.empty() ? Item.Column : Alias;
  return Item;
}

int TableOfPrefix(const std::vector<TFromTable>& Tables, const std::string& Prefix) {
  for (std::size_t i = 0; i < Tables.size(); ++i)
    if (Tables[i].Alias == Prefix) return static_cast<int>(i);
  for (std::size_t i = 0; i < Tables.size(); ++i)
    if (Tables[i].Full == Prefix || Tables[i].Name == Prefix) return static_cast<int>(i);
  return -1;
}

std::string ItemTableName(const std::vector<TFromTable>& Tables, const TSelectItem& Item) {
  return Item.Table >= 0 ? Tables[Item.Table].Full : Item.Prefix;
}

// One table's part of the dictionary query, its owner and name bound as
// :OWNER<k> and :TABLE<k>.
std::string DictionaryPart(int k, bool WithDefault) {
  const std::string Id = std::to_string(k);
  return "SELECT table_name,column_name," + Id + " table_id" + (WithDefault ? ",data_default" : "") +
         ",column_id FROM all_tab_columns WHERE owner = :OWNER" + Id + " and table_name = :TABLE" + Id;
}

std::string DictionaryQuery(int TableCount, bool WithDefault) {
  std::string Parts = DictionaryPart(1, WithDefault);
  for (int k = 2; k <= TableCount; ++k)
    Parts += "\rUNION (\r" + DictionaryPart(k, false) + "\r)\r";
  if (TableCount == 1) return Parts;
  return "SELECT table_name,column_name,table_id FROM (\r" + Parts + ")\rORDER BY table_id,column_id";
}

// A default as a field takes it: trimmed, and a string literal as its text.
std::string DefaultExpression(const std::string& DataDefault) {
  std::string Value = Trim(DataDefault);
  if (Value.size() < 2 || Value.front() != '\'' || Value.back() != '\'') return Value;
  // Inside the literal a quote is written twice.
  std::string Text;
  for (std::size_t i = 1; i + 1 < Value.size(); ++i) {
    Text += Value[i];
    if (Value[i] == '\'' && Value[i + 1] == '\'' && i + 2 < Value.size()) ++i;
  }
  return Text;
}

// The dictionary's rows of Query (the tables' owners and names bound as
// :OWNER<k>, :TABLE<k>, k from 1), on the session's own dataset.
std::unique_ptr<TCustomDADataSet> OpenDictionary(TOraSession& Session, const std::string& Query,
                                                 const std::vector<TFromTable>& Tables) {
  std::unique_ptr<TCustomDADataSet> Dictionary = Session.CreateDataSet();
  Dictionary->SQL().SetText(Query);
  for (std::size_t k = 1; k <= Tables.size(); ++k) {
    if (TParam* Owner = Dictionary->FindParam("OWNER" + std::to_string(k)))
      Owner->SetAsString(Tables[k - 1].Owner);
    if (TParam* Name = Dictionary->FindParam("TABLE" + std::to_string(k)))
      Name->SetAsString(Tables[k - 1].Name);
  }
  Dictionary->Open();
  return Dictionary;
}

// The columns of the tables in table and column order; their defaults when
// WithDefault.
std::vector<TDictColumn> DictionaryColumns(TOraSession& Session, const std::vector<TFromTable>& Tables,
                                           bool WithDefault) {
  std::vector<TDictColumn> Columns;
  const int Count = static_cast<int>(Tables.size());
  const std::unique_ptr<TCustomDADataSet> Rows =
      OpenDictionary(Session, DictionaryQuery(Count, WithDefault), Tables);
  for (; !Rows->Eof(); Rows->Next()) {
    const int Table = Rows->FieldByName("TABLE_ID")->AsInteger() - 1;
    if (Table < 0 || Table >= Count) continue;
    Columns.push_back({Table, Rows->FieldByName("COLUMN_NAME")->AsString(),
                       WithDefault ? Rows->FieldByName("DATA_DEFAULT")->AsString() : std::string()});
  }
  return Columns;
}

// Fills the defaults of one table's columns.
void ReadDefaults(TOraSession& Session, const std::vector<TFromTable>& Tables, int Table,
                  std::vector<TDictColumn>& Columns) {
  const std::unique_ptr<TCustomDADataSet> Rows = OpenDictionary(
      Session,
      "SELECT column_name,data_default FROM all_tab_columns WHERE owner = :OWNER1 and table_name = :TABLE1",
      {Tables[Table]});
  for (; !Rows->Eof(); Rows->Next()) {
    const std::string Column = Rows->FieldByName("COLUMN_NAME")->AsString();
    for (TDictColumn& Each : Columns)
      if (Each.Table == Table && Each.Column == Column)
        Each.Default = Rows->FieldByName("DATA_DEFAULT")->AsString();
  }
}

// The first table (of Only, when it is not -1) that has the column; -1 when none.
int TableWithColumn(const std::vector<TDictColumn>& Columns, const std::string& Column, int Only = -1) {
  for (const TDictColumn& Each : Columns)
    if (Each.Column == Column && (Only < 0 || Each.Table == Only)) return Each.Table;
  return -1;
}

// What the statement's text and the dictionary tell of its fields.
struct TStatementColumns {
  std::vector<TFromTable> Tables;
  std::vector<TSelectItem> Items;
  std::vector<TDictColumn> Columns;
  std::string DefaultTable;

  // The origin of the field of that name; empty for an expression.
  std::string OriginOf(const std::string& FieldName) const {
    for (const TSelectItem& Item : Items) {
      if (Item.FieldName != FieldName) continue;
      if (Item.Column.empty()) return "";
      return TableOf(Item) + "." + Item.Column;
    }
    for (const TSelectItem& Item : Items) {
      if (Item.Column != "*") continue;
      const int Table = TableWithColumn(Columns, FieldName, Item.Prefix.empty() ? -1 : Item.Table);
      if (Table >= 0 && (Item.Prefix.empty() || Table == Item.Table))
        return Tables[Table].Full + "." + FieldName;
    }
    return DefaultTable + "." + FieldName;
  }

  std::string TableOf(const TSelectItem& Item) const {
    if (!Item.Prefix.empty()) return ItemTableName(Tables, Item);
    const int Table = TableWithColumn(Columns, Item.Column);
    return Table >= 0 ? Tables[Table].Full : DefaultTable;
  }

  const TDictColumn* ColumnOfOrigin(const std::string& Origin) const {
    for (const TDictColumn& Each : Columns)
      if (Tables[Each.Table].Full + "." + Each.Column == Origin) return &Each;
    return nullptr;
  }
};

// The tables and select items of the statement, with the default table.
TStatementColumns ReadStatement(const std::string& SQL, const std::string& User) {
  TStatementColumns Result;
  std::vector<TTableInfo> Infos;
  GetTables(SQL, Infos);
  for (const TTableInfo& Info : Infos)
    Result.Tables.push_back(FromTable(Info, User));
  if (!Result.Tables.empty()) Result.DefaultTable = Result.Tables[0].Full;
  bool StarSeen = false;
  for (const std::vector<TToken>& Tokens : SelectListTokens(SQL)) {
    TSelectItem Item = ParseItem(Tokens);
    if (!Item.Prefix.empty()) Item.Table = TableOfPrefix(Result.Tables, Item.Prefix);
    if (Item.Column == "*" && !Item.Prefix.empty() && !StarSeen)
      Result.DefaultTable = ItemTableName(Result.Tables, Item);
    StarSeen = StarSeen || Item.Column == "*";
    Result.Items.push_back(std::move(Item));
  }
  return Result;
}

// The dictionary is needed for defaults, and to tell which of several tables
// an unqualified column or a "*" comes from.
bool NeedsDictionary(const TStatementColumns& Statement, bool Defaults) {
  if (Defaults) return true;
  if (Statement.Tables.size() < 2) return false;
  int Stars = 0;
  for (const TSelectItem& Item : Statement.Items) {
    if (Item.Column == "*") ++Stars;
    if (!Item.Column.empty() && Item.Prefix.empty()) return true;
  }
  return Stars > 1;
}

} // namespace

void TOraDataSet::ReadDictionary() {
  TOraSession& Session = UsedSession();
  TStatementColumns Statement = ReadStatement(FinalSQL(), Session.Username());
  if (Statement.Tables.empty()) return;
  const bool Defaults = OptionsDS().DefaultValues();
  const bool OneTable = Statement.Tables.size() == 1;
  if (NeedsDictionary(Statement, Defaults))
    Statement.Columns = DictionaryColumns(Session, Statement.Tables, Defaults && OneTable);
  if (Defaults && !OneTable)
    for (int k = 0; k < static_cast<int>(Statement.Tables.size()); ++k)
      ReadDefaults(Session, Statement.Tables, k, Statement.Columns);

  for (int i = 0; i < Fields().Count(); ++i) {
    TField* Field = Fields()[i];
    if (Field->FieldKind() != fkData) continue;
    Field->SetOrigin(Statement.OriginOf(Field->FieldName()));
    if (!Defaults) continue;
    if (const TDictColumn* Column = Statement.ColumnOfOrigin(Field->Origin()))
      Field->SetDefaultExpression(DefaultExpression(Column->Default));
  }
}
