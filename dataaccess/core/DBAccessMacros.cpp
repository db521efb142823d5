#include "dataaccess/core/DBAccess.h"

#include "dataaccess/core/BinaryDataReader.h"
#include "framework/base/InUpdate.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A string literal holding just MacroChar reads as that character while the
// lexer drops the quotes, so the code must be a symbol's too.
bool IsMacroChar(int Code, const std::string& Lexem) {
  return Code != lcString && Lexem.size() == 1 && Lexem[0] == MacroChar();
}

// A name is an identifier or a keyword of the lexer's table. The table also
// lists symbols, and "&(" refers to no macro.
bool IsMacroName(int Code, const std::string& Lexem) {
  if (Code == lcIdent) return true;
  if (Code <= 0 || Lexem.empty()) return false;
  const char First = Lexem[0];
  return First == '_' || static_cast<unsigned char>(First) >= 128 || (First >= 'A' && First <= 'Z') ||
         (First >= 'a' && First <= 'z');
}

std::unique_ptr<TParser> CreateLexer(TParserClass ParserClass, const std::string& SQL) {
  std::unique_ptr<TParser> Lexer = ParserClass(SQL.c_str());
  // Blanks come back as lexemes and names keep their case, so the lexemes add
  // up to the text again.
  Lexer->OmitBlank = false;
  Lexer->Uppered = false;
  return Lexer;
}

// --- Binary macro data of old form files ---

constexpr std::uint8_t NewerLayout = 100;
// The old reader's buffer: longer values were cut to it.
constexpr std::size_t MaxValueLength = 1000;

struct TMacroEntry {
  std::string Name;
  std::string Value;
  bool Active = true;
};

} // namespace

// --- TMacro -----------------------------------------------------------------------

void TMacro::SetValue(const std::string& Value) {
  if (Value == FValue) return;
  FValue = Value;
  Changed(false);
}

void TMacro::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  Changed(false);
}

std::string TMacro::DisplayName() const {
  return FName.empty() ? TCollectionItem::DisplayName() : FName;
}

void TMacro::AssignTo(TPersistent* Dest) const {
  auto* Target = dynamic_cast<TMacro*>(Dest);
  if (!Target) {
    TCollectionItem::AssignTo(Dest);
    return;
  }
  Target->SetName(FName);
  Target->SetValue(FValue);
  Target->SetActive(FActive);
}

// --- TMacros ----------------------------------------------------------------------

TMacros::TMacros(TComponent* Owner)
    : TCollection(Owner, [] { return std::make_unique<TMacro>(); }), FParserClass(CreateParser<TParser>) {}

void TMacros::Scan(const std::string& SQL) {
  if (SQL.find(MacroChar()) == std::string::npos) {
    Clear();
    return;
  }
  TMacros Found;
  std::unique_ptr<TParser> Lexer = CreateLexer(FParserClass, SQL);
  std::string Lexem;
  for (int Code = Lexer->GetNext(Lexem); Code != lcEnd; Code = Lexer->GetNext(Lexem)) {
    if (!IsMacroChar(Code, Lexem)) continue;
    Code = Lexer->GetNext(Lexem);
    if (!IsMacroName(Code, Lexem) || Found.FindMacro(Lexem)) continue;
    auto* Macro = static_cast<TMacro*>(Found.Add());
    if (const TMacro* Present = FindMacro(Lexem))
      Macro->Assign(Present);
    else
      Macro->SetName(Lexem);
  }
  Assign(&Found);
}

void TMacros::Expand(std::string& SQL) const {
  std::unique_ptr<TParser> Lexer = CreateLexer(FParserClass, SQL);
  // Literals keep their quotes, so that they come back as they were.
  Lexer->QuotedString = true;
  std::string Result;
  std::string Lexem;
  for (int Code = Lexer->GetNext(Lexem); Code != lcEnd; Code = Lexer->GetNext(Lexem)) {
    if (!IsMacroChar(Code, Lexem)) {
      Result += Lexem;
      continue;
    }
    Code = Lexer->GetNext(Lexem);
    const TMacro* Macro = IsMacroName(Code, Lexem) ? FindMacro(Lexem) : nullptr;
    if (!Macro) {
      Result += Lexem;
      continue;
    }
    if (Macro->Active()) Result += Macro->Value();
  }
  SQL = std::move(Result);
}

TMacro* TMacros::FindMacro(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), Name)) return Items(i);
  return nullptr;
}

TMacro* TMacros::MacroByName(const std::string& Name) const {
  TMacro* Macro = FindMacro(Name);
  if (!Macro) DatabaseError(Format("Macro %s not found", Name.c_str()), OwnerComponent());
  return Macro;
}

bool TMacros::IsEqual(const TMacros& Other) const {
  if (&Other == this) return true;
  if (Other.Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TMacro& Mine = *Items(i);
    const TMacro& Theirs = *Other.Items(i);
    if (Mine.Name() != Theirs.Name() || Mine.Value() != Theirs.Value() || Mine.Active() != Theirs.Active())
      return false;
  }
  return true;
}

// The whole data is read and every name looked up before a value changes, so
// that corrupt data leaves the macros as they were.
void TMacros::ReadBinaryData(TStream& Stream) {
  TBinaryDataReader Reader(Stream, "Invalid macro data", OwnerComponent());
  const bool Newer = Reader.Byte() == NewerLayout;
  // The count is not needed: the entries belong to the macros the collection
  // already holds.
  if (Newer) Reader.Byte();
  std::vector<std::pair<TMacro*, TMacroEntry>> Entries;
  for (int i = 0; i < Count(); ++i) {
    TMacroEntry Entry;
    Entry.Name = Reader.Text(Reader.Byte());
    Entry.Value = Reader.Text(Reader.Word());
    Entry.Value.resize(Utf8PrefixLength(Entry.Value, MaxValueLength));
    if (Newer) {
      const std::uint8_t Active = Reader.Byte();
      if (Active > 1) Reader.Invalid();
      Entry.Active = Active == 1;
    }
    Entries.emplace_back(nullptr, std::move(Entry));
  }
  for (auto& [Macro, Entry] : Entries)
    Macro = MacroByName(Entry.Name);
  InUpdate(*this, [&] {
    for (const auto& [Macro, Entry] : Entries) {
      Macro->SetValue(Entry.Value);
      if (Newer) Macro->SetActive(Entry.Active);
    }
  });
}

void TMacros::AssignTo(TPersistent* Dest) const {
  if (auto* Target = dynamic_cast<TMacros*>(Dest)) {
    Target->Assign(this);
    return;
  }
  TCollection::AssignTo(Dest);
}

void TMacros::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  if (auto* SQLOwner = dynamic_cast<TMacrosOwner*>(Owner())) SQLOwner->AssignSQL();
}

TComponent* TMacros::OwnerComponent() const {
  return dynamic_cast<TComponent*>(Owner());
}
