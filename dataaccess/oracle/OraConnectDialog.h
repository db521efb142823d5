#pragma once
// TConnectDialog: the login dialog of an Oracle session. The database-neutral
// dialog (DBAccess.h) keeps the texts, the retries and the remembered log-on;
// this one names the form, the registry root and the servers the form offers.
//
// The form is the class registered as "TConnectForm". It lives with the Qt
// windows (dataaccess/oracle/gui/ConnectForm.h), so a program that shows it
// installs it there; until then the dialog raises "Class TConnectForm not
// found" when it runs.
//
// The servers offered:
// - with ReadAliases, the aliases of the client's tnsnames.ora, in the Oracle
//   home found as the loader finds it (OraCall.h): <home>/network/admin, else
//   <home>/net80/admin. Without a home the list is empty; when neither file is
//   there an error box says which file is missing and the list is empty;
// - otherwise the servers used before, newest first, as the dialog stores them
//   once a log-on succeeds (HKEY_CURRENT_USER, ConnectKeyPath + "Connect":
//   "Server1", "Server2", ... up to the first number missing).
// With the session's Net option the aliases are not read and the values are
// "NServer1", "NServer2", ...; Net is refused by the session, so in practice
// the history is the "Server" one.

#include "dataaccess/core/DBAccess.h"

#include <string>
#include <vector>

class TOraSession;

inline constexpr const char* ConnectKeyPath = "\\SOFTWARE\\Vantrel\\KLEM\\";

class TConnectDialog : public TCustomConnectDialog {
public:
  explicit TConnectDialog(TComponent* AOwner);

  // On: the form offers the aliases of tnsnames.ora instead of the history.
  bool ReadAliases() const { return FReadAliases; }
  void SetReadAliases(bool Value) { FReadAliases = Value; }

  // The class registered as "TConnectForm"; raises EClassNotFound while none is.
  const TComponentClass* DefDialogClass() const override;
  std::string GetKeyPath() const override { return ConnectKeyPath; }
  // "NServer" for a session with the Net option, else "Server".
  std::string GetServerStoreName() const override;
  void GetServerList(TStrings& List) override;

private:
  // The connection as an Oracle session; null for none or another kind.
  TOraSession* Session() const;
  bool NetClient() const;
  void ReadAliasList(TStrings& List) const;
  void ReadServerHistory(TStrings& List) const;

  bool FReadAliases = false;
};

// The alias names a tnsnames.ora text defines, in file order: each name before
// an "=" (or a "," in a list of names that share a description) outside the
// parentheses of the descriptions, with "-" and further "." parts kept and a
// ".WORLD" domain dropped. "#" starts a comment line. The text is read as a
// tolerant client reads it: a leading UTF-8 byte-order mark is skipped, a ")"
// that closes nothing is ignored and control characters separate lexemes like
// blanks, so a flaw in one place never hides the aliases elsewhere.
std::vector<std::string> TnsAliasNames(const char* Text);
