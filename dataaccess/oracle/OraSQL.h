#pragma once
// TOraSQL: the Oracle statement component for SQL and PL/SQL that returns no
// rows. It is the base statement component (DBAccess.h) over a TOCICommand,
// with Oracle parameters (OraParams.h) and the Oracle lexer for its macros.
// Every Oracle session keeps one for its own service statements, and the
// Oracle dataset uses one as its internal statement.
//
// The connection it runs on (UsedConnection) is, in this order: its Session;
// the connection of the dataset it belongs to; the process-wide default
// session (OraSession.h).
//
// On the way to the command a parameter takes its Oracle type, its direction,
// a string size (its own Size when positive, else the longest string the
// session's server takes: 2000 or 4000), the PL/SQL table flag and length,
// and then its value: a value object (LOBs, files, cursors, objects,
// collections) is handed over itself, so the command binds the very object
// the parameter holds; a date loses its time of day.

#include "dataaccess/core/DBAccess.h"

#include <memory>
#include <string>

class TOCICommand;
class TOraParam;
class TOraParams;
class TOraSession;

class TOraSQL : public TCustomDASQL {
public:
  // A component that does not belong to a dataset makes its command at once,
  // on the default session when it has none yet.
  explicit TOraSQL(TComponent* AOwner);

  TOraSession* Session() const;
  void SetSession(TOraSession* Value);

  TOraParams& Params() const;
  TOraParam* ParamByName(const std::string& Name) const;
  TOraParam* FindParam(const std::string& Name) const;

  // Replaces the whole text (one change, and only when it differs).
  void SetSQLText(const std::string& Text);

  // The command refuses True until non-blocking execution exists; a refused
  // value is not kept.
  void SetNonBlocking(bool Value);

  TOCICommand* OCICommand() const { return FOCICommand; }

protected:
  // To another TOraSQL the base copy carries NonBlocking as well.
  void AssignTo(TPersistent* Dest) const override;

  // The base's command, or a new TOCICommand when there is no driver
  // connection yet.
  void CreateICommand() override;
  void SetICommand(TCRCommand* Value) override;
  std::unique_ptr<TParams> CreateParamsObject() override;
  TCustomDAConnection* UsedConnection() const override;
  // The parameters let go of what they hold on the server before the
  // statement changes.
  void SQLChanged() override;
  void CreateParams() override;
  void WriteParamValue(TParam* Param) override;
  void ReadParamValue(TParam* Param) override;

private:
  TOCICommand* FOCICommand = nullptr;
};
