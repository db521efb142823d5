#pragma once
// The SQL monitor of the Oracle layer. Tracing works as in DASQLMonitor.h;
// the Oracle monitor class adds its family's caption ("KLEM"), a parameter
// text that knows Oracle parameters (OraParams.h) and two events of its own,
// which a session sends before it runs a savepoint statement:
//
//   EVENT                  TEXT                                             OnSQL FLAG
//   savepoint              "Savepoint " name ": " user "@" server handles    tfTransact
//   rollback to savepoint  "Rollback to savepoint " name ": " user "@" ...   tfTransact

#include "dataaccess/core/DASQLMonitor.h"

#include <string>

class TOraSQLMonitorClass : public TDASQLMonitorClass {
public:
  std::string GetCaption() const override;
  // One line per parameter: ":" name [" (" type ["," direction] ")"]
  // [" = " value] " \r\n".
  //   type       Unknown; String or FixedChar with "[" the value's length "]",
  //              or for an array "[" Size "]" when Size is set; Integer; Float;
  //              Currency; Date (dates and date-times); Blob; Memo; Cursor;
  //              Object, Array, Ref or Table with ":" the object type's name
  //              (":unknown" without one); BLOB; CLOB; BFile; Label; none for
  //              other types
  //   direction  IN, OUT, IN/OUT; none for an unknown direction
  //   value      <PL/SQL TABLE[Length]>; <ARRAY[Length]>; <NULL>; a date as
  //              the locale's date-time text; <BLOB:bytes>; <LOB:size>;
  //              <BFileName('dir' ,'file')>; <CURSOR>; <BOOLEAN>; <OBJECT of
  //              type>; <REF of type>; <VARRAY[elements]>; <TABLE[elements]>;
  //              strings and date-times quoted; others as their text
  std::string GetParamsText(const TParams* Params) const override;

  // Nothing without an active global monitor.
  void Savepoint(TCustomDAConnection* Session, const std::string& Name) const;
  void RollbackToSavepoint(TCustomDAConnection* Session, const std::string& Name) const;

private:
  static std::string TypeText(const TParam& Param);
  static std::string ValueText(const TParam& Param);
};

class TOraSQLMonitor : public TCustomDASQLMonitor {
public:
  using TCustomDASQLMonitor::TCustomDASQLMonitor;

  static const TOraSQLMonitorClass& MonitorClass();
};
