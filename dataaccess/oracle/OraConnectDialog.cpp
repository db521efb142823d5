#include "dataaccess/oracle/OraConnectDialog.h"

#include "dataaccess/core/CRParser.h"
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/ClassRegistry.h"
#include "framework/base/Dialogs.h"
#include "framework/base/Streams.h"
#include "framework/base/StringList.h"
#include "framework/base/SysUtils.h"
#include "framework/win/Registry.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Where a client keeps its service names, below its home; the second is the
// place of the older clients.
constexpr const char* AliasFile = "/network/admin/tnsnames.ora";
constexpr const char* OldAliasFile = "/net80/admin/tnsnames.ora";

// A file that cannot even be looked at counts as missing.
bool FileExists(const std::string& FileName) {
  std::error_code Error;
  return std::filesystem::is_regular_file(FileName, Error);
}

bool IsSymbol(int Code, const std::string& Lexem, const char* Symbol) {
  return Code > 0 && Lexem == Symbol;
}

// The lexer of tnsnames.ora. The file is written by hand and by tools on every
// platform: a control character (a form feed between entries, a stray byte
// from an editor) separates lexemes like a blank instead of ending the read,
// so that the aliases around it are still offered.
class TTnsParser : public TParser {
public:
  explicit TTnsParser(const char* Text) : TParser(Text) {
    OmitBlank = true;
    OmitComment = true;
    LineComment = "#";
  }

protected:
  bool IsBlank(char Ch) const override {
    const auto Byte = static_cast<unsigned char>(Ch);
    return TParser::IsBlank(Ch) || (Byte != 0 && Byte < ' ') || Byte == 0x7F;
  }
};

// Editors on Windows begin a UTF-8 file with a byte-order mark; its bytes read
// as letters and would become part of the first alias.
const char* SkipByteOrderMark(const char* Text) {
  return std::strncmp(Text, "\xEF\xBB\xBF", 3) == 0 ? Text + 3 : Text;
}

} // namespace

TConnectDialog::TConnectDialog(TComponent* AOwner) : TCustomConnectDialog(AOwner) {}

const TComponentClass* TConnectDialog::DefDialogClass() const {
  return &GetClass("TConnectForm");
}

std::string TConnectDialog::GetServerStoreName() const {
  return NetClient() ? "NServer" : "Server";
}

void TConnectDialog::GetServerList(TStrings& List) {
  if (FReadAliases && !NetClient())
    ReadAliasList(List);
  else
    ReadServerHistory(List);
}

TOraSession* TConnectDialog::Session() const {
  return dynamic_cast<TOraSession*>(Connection());
}

bool TConnectDialog::NetClient() const {
  const TOraSession* OraSession = Session();
  return OraSession && OraSession->Options().Net();
}

// The home is only looked for, not loaded: the list is wanted before any
// connect, and a client that cannot be found raises the loader's own error.
void TConnectDialog::ReadAliasList(TStrings& List) const {
  if (!IsOCILoaded() && OracleHomePath.empty()) DetectOCI();
  if (OracleHomePath.empty()) return;
  std::string FileName = OracleHomePath + AliasFile;
  if (!FileExists(FileName)) {
    FileName = OracleHomePath + OldAliasFile;
    if (!FileExists(FileName)) {
      MessageDlg("Cannot find " + FileName, mtError, mbOK, "Error");
      return;
    }
  }
  TMemoryStream File;
  File.LoadFromFile(FileName);
  const std::uint8_t Zero = 0;
  File.Seek(0, soEnd);
  File.Write(&Zero, 1);
  for (const std::string& Name : TnsAliasNames(reinterpret_cast<const char*>(File.Memory())))
    List.Add(Name);
}

// A history that cannot be read is no reason to refuse the log-on: the form
// then offers no servers.
void TConnectDialog::ReadServerHistory(TStrings& List) const {
  const std::string Prefix = GetServerStoreName();
  try {
    TRegistry Registry;
    if (!Registry.OpenKeyReadOnly(GetKeyPath() + "Connect")) return;
    for (int Number = 1;; ++Number) {
      const std::string Name = Prefix + std::to_string(Number);
      if (!Registry.ValueExists(Name)) return;
      List.Add(Registry.ReadString(Name));
    }
  } catch (const ERegistryException&) {
  }
}

// Only the text outside every parenthesis names aliases; the descriptions
// inside are skipped however deeply they nest. A number is kept as part of a
// name ("ora-8"): the lexer reads it apart from the word before it. Several
// names may share one description, separated by commas ("A, B = (...)").
std::vector<std::string> TnsAliasNames(const char* Text) {
  TTnsParser Parser(SkipByteOrderMark(Text));
  std::vector<std::string> Names;
  std::string Name;
  int Depth = 0;
  bool AfterPoint = false;
  std::string Lexem;
  for (int Code; (Code = Parser.GetNext(Lexem)) != lcEnd;) {
    if (IsSymbol(Code, Lexem, "("))
      ++Depth;
    else if (IsSymbol(Code, Lexem, ")")) {
      // A ")" that closes nothing is a typo of the file's author: it must not
      // hide every alias after it inside a parenthesis that was never opened.
      if (Depth > 0) --Depth;
    } else if (Depth == 0 && (Code == lcIdent || Code == lcNumber || IsSymbol(Code, Lexem, "-"))) {
      if (!AfterPoint)
        Name += Lexem;
      else if (!SameText(Lexem, "WORLD"))
        Name += "." + Lexem;
    } else if (Depth == 0 && (IsSymbol(Code, Lexem, "=") || IsSymbol(Code, Lexem, ","))) {
      if (!Name.empty()) Names.push_back(Name);
      Name.clear();
    }
    AfterPoint = IsSymbol(Code, Lexem, ".");
  }
  return Names;
}
