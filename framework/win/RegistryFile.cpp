/*
 * Reads and writes the registry export text and keeps its keys and values in a case-insensitive
 * tree. TParser walks the text line by line: a bracketed line sets the current key, creating it
 * and every key above it, and each value line after it is stored under that key until the next
 * bracketed line. TRegistryTree maps each upper-cased path to the key's spelled path and its own
 * map of values by upper-cased name. FormatRegistryText walks those maps in order, so its output
 * lists keys by upper-cased path.
 */
#include "framework/win/RegistryFile.h"

#include "framework/base/SysUtils.h"

#include <charconv>

namespace {

std::string KeyOf(std::string_view name) {
  // The map key for key paths and value names: lookups and ordering use the upper-cased form,
  // while the stored TKey and TValue keep the spelling first given.
  return AnsiUpperCase(name);
}

bool IsBlank(char c) {
  // A '\r' counts as a blank, so CR LF line ends are trimmed away with the other blanks.
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

bool StartsWithText(std::string_view s, std::string_view prefix) {
  // Compares without regard to case, so "DWORD:" is accepted as well as "dword:".
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Escapes exactly what QuotedText unescapes: the text a"b becomes "a\"b", which QuotedText
    // reads back as a"b.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

class TParser {
public:
  TParser(std::string_view text, const std::string& fileName) : FText(text), FFileName(fileName) {}

  TRegistryTree Parse() {
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    // Drops a UTF-8 byte order mark so that the first line can compare equal to REGEDIT4.
    if (FText.substr(0, ByteOrderMark.size()) == ByteOrderMark) FText.remove_prefix(ByteOrderMark.size());
    // Compared with case after trimming; an empty text still yields one empty line and fails here.
    if (!NextLine() || FLine != "REGEDIT4") Fail("the file does not begin with REGEDIT4");
    while (NextLine()) {
      // Blank and comment lines are skipped without changing the current key.
      if (FLine.empty() || FLine.front() == ';') continue;
      if (FLine.front() == '[')
        ParseKey();
      else
        ParseValue();
    }
    return std::move(FTree);
  }

private:
  // Moves to the next line, trimmed; false at the end of the text.
  bool NextLine() {
    // The FLineNumber test lets an empty text produce one empty line. After the last line FRest is
    // at or past the end: a text ending in '\n' stops with FRest equal to its size, and one
    // without stops at size + 1.
    if (FRest >= FText.size() && FLineNumber > 0) return false;
    std::size_t end = FText.find('\n', FRest);
    if (end == std::string_view::npos) end = FText.size();
    // Every line is counted, skipped ones included, so Fail names the line by its number in the
    // file.
    FLine = TrimBlanks(FText.substr(FRest, end - FRest));
    FRest = end + 1;
    ++FLineNumber;
    return true;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw ERegistryException("Registry file " + FFileName + ", line " + std::to_string(FLineNumber) + ": " +
                             what);
  }

  void ParseKey() {
    // FLine starts with '[' and is trimmed here, so a line holding "[" alone also fails this test.
    if (FLine.back() != ']') Fail("a key line must end with ']'");
    std::string_view path = FLine.substr(1, FLine.size() - 2);
    std::string canonical;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = path.find('\\', start);
      // A length of npos takes the rest of the path for the last part.
      std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
      // Rejects "[]" and a leading, trailing or doubled backslash.
      if (part.empty()) Fail("empty key name in '" + std::string(path) + "'");
      if (start == 0) {
        if (!SameText(part, RegistryCurrentUserRoot) && !SameText(part, RegistryLocalMachineRoot))
          Fail("unknown root key '" + std::string(part) + "'");
        // The root is stored in upper case however the file spells it; the parts below keep their
        // spelling.
        canonical = UpperCase(part);
      } else {
        canonical.append("\\").append(part);
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    // The key is created even when no value follows, so empty sections stay in the tree and in the
    // formatted output.
    FTree.CreateKey(canonical);
    FKey = std::move(canonical);
  }

  void ParseValue() {
    std::string_view rest = FLine;
    std::string name;
    // "@" gives the empty name, the default value; QuotedText moves rest past the closing quote so
    // that rest starts at '='.
    if (rest.front() == '@')
      rest.remove_prefix(1);
    else if (rest.front() == '"')
      name = QuotedText(rest);
    else
      Fail("expected a key in brackets, a value name in quotes or @");
    if (FKey.empty()) Fail("value outside a key");
    // Blanks between the name, '=' and the data are not skipped: for "a" = "b" rest is " = \"b\""
    // here and fails this test.
    if (rest.empty() || rest.front() != '=') Fail("expected '=' after the value name");
    rest.remove_prefix(1);
    // A later line with the same name, in any case, replaces the data and keeps the first
    // spelling.
    FTree.SetValue(FKey, name, ValueData(rest));
  }

  TRegistryData ValueData(std::string_view rest) {
    if (!rest.empty() && rest.front() == '"') {
      std::string text = QuotedText(rest);
      if (!rest.empty()) Fail("unexpected text after the value");
      return text;
    }
    constexpr std::string_view DwordPrefix = "dword:";
    if (StartsWithText(rest, DwordPrefix)) return Dword(rest.substr(DwordPrefix.size()));
    // Any other text with a colon, such as hex:, is named in the error; "-" alone is the deletion
    // form.
    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos)
      Fail("unsupported value type '" + std::string(rest.substr(0, colon)) + "'");
    if (rest == "-") Fail("deleting values is not supported");
    Fail("expected a value in quotes or dword:");
  }

  std::uint32_t Dword(std::string_view digits) {
    std::uint32_t value = 0;
    const char* end = digits.data() + digits.size();
    // Base 16 without a 0x prefix. The stop test rejects trailing text such as "1g", and the size
    // test rejects more than 8 digits even when they are leading zeros. "0000000a" gives 10.
    auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
    if (digits.empty() || digits.size() > 8 || error != std::errc() || stop != end)
      Fail("a dword needs 1 to 8 hexadecimal digits");
    return value;
  }

  // Reads a quoted string at the start of `rest` and removes it from `rest`.
  std::string QuotedText(std::string_view& rest) {
    std::string text;
    // Starts after the opening quote; every caller checks that rest begins with '"'.
    std::size_t i = 1;
    for (;; ++i) {
      if (i >= rest.size()) Fail("missing closing quote");
      char c = rest[i];
      if (c == '"') break;
      if (c == '\\') {
        if (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"'))
          Fail("only \\\\ and \\\" may follow a backslash in quotes");
        c = rest[++i];
      }
      text += c;
    }
    // The closing quote goes too, leaving rest at whatever follows.
    rest.remove_prefix(i + 1);
    return text;
  }

  std::string_view FText;
  // Held by reference, so the name must outlive the parser; ParseRegistryText uses the parser
  // within one expression.
  const std::string& FFileName;
  std::size_t FRest = 0;
  std::size_t FLineNumber = 0;
  std::string_view FLine;
  std::string FKey; // the key the following values belong to
  TRegistryTree FTree;
};

} // namespace

bool TRegistryTree::IsRoot(std::string_view path) {
  return SameText(path, RegistryCurrentUserRoot) || SameText(path, RegistryLocalMachineRoot);
}

bool TRegistryTree::KeyExists(std::string_view path) const {
  // Roots always count as existing, even without an entry in FKeys.
  return IsRoot(path) || FKeys.count(KeyOf(path)) > 0;
}

void TRegistryTree::CreateKey(std::string_view path) {
  // Starts at the first prefix; a root path alone is its own first and last prefix. For
  // HKEY_CURRENT_USER\A\B the prefixes HKEY_CURRENT_USER (skipped), HKEY_CURRENT_USER\A and
  // HKEY_CURRENT_USER\A\B are visited in turn.
  std::size_t end = IsRoot(path) ? path.size() : path.find('\\');
  for (;;) {
    std::string_view prefix = path.substr(0, end);
    // A root gets an entry only when it is the whole path; try_emplace leaves an existing key,
    // with its spelling and values, as it is.
    if (!IsRoot(prefix) || prefix.size() == path.size())
      FKeys.try_emplace(KeyOf(prefix), TKey{std::string(prefix), {}});
    if (end >= path.size()) break;
    end = path.find('\\', end + 1);
    if (end == std::string_view::npos) end = path.size();
  }
}

bool TRegistryTree::DeleteKey(std::string_view path) {
  // Roots cannot be deleted.
  if (IsRoot(path)) return false;
  const std::string key = KeyOf(path);
  if (FKeys.erase(key) == 0) return false;
  // The keys below form one run in path order, though not necessarily right
  // after the key itself ("A\B C" sorts between "A\B" and "A\B\C").
  const std::string below = key + "\\";
  auto child = FKeys.lower_bound(below);
  while (child != FKeys.end() && child->first.compare(0, below.size(), below) == 0)
    child = FKeys.erase(child);
  return true;
}

const TRegistryData* TRegistryTree::FindValue(std::string_view key, std::string_view name) const {
  auto found = FKeys.find(KeyOf(key));
  if (found == FKeys.end()) return nullptr;
  auto value = found->second.Values.find(KeyOf(name));
  return value == found->second.Values.end() ? nullptr : &value->second.Data;
}

bool TRegistryTree::SetValue(std::string_view key, std::string_view name, TRegistryData data) {
  // Values may be set on a root at once, so its entry is made on demand; any other key must
  // already exist.
  if (IsRoot(key)) CreateKey(key);
  auto found = FKeys.find(KeyOf(key));
  if (found == FKeys.end()) return false;
  auto& values = found->second.Values;
  auto [value, created] = values.try_emplace(KeyOf(name), TValue{std::string(name), data});
  // Replaces the data but keeps the name's first spelling.
  if (!created) value->second.Data = std::move(data);
  return true;
}

bool TRegistryTree::DeleteValue(std::string_view key, std::string_view name) {
  auto found = FKeys.find(KeyOf(key));
  // False when either the key or the value is missing.
  return found != FKeys.end() && found->second.Values.erase(KeyOf(name)) > 0;
}

TRegistryTree ParseRegistryText(std::string_view text, const std::string& fileName) {
  return TParser(text, fileName).Parse();
}

std::string FormatRegistryText(const TRegistryTree& tree) {
  std::string out = "REGEDIT4\n";
  for (const auto& entry : tree.FKeys) {
    const TRegistryTree::TKey& key = entry.second;
    // Each key follows a blank line and is written in FKeys order, that is by upper-cased path,
    // with its stored spelling.
    out += "\n[" + key.Path + "]\n";
    for (const auto& named : key.Values) {
      const TRegistryTree::TValue& value = named.second;
      // The empty name sorts first in the map and is written as @.
      out += value.Name.empty() ? "@" : Quoted(value.Name);
      out += '=';
      if (const auto* text = std::get_if<std::string>(&value.Data))
        out += Quoted(*text);
      else
        out += Format("dword:%08x", std::get<std::uint32_t>(value.Data));
      out += '\n';
    }
  }
  return out;
}
