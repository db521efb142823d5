#pragma once
// The data module: the database session every window of the program shares
// (Conexao), the server's clock (Data) and the look-up of a teaching unit's
// abbreviation for the main window's status bar (QryUnidadeLogon).
//
// Conexao logs on with the program's account to the database alias of the
// settings (AppSettings.h) while the module is built, so a database that
// cannot be reached raises from the constructor. Its Tag counts how deep the
// registration windows have nested their transactions; nothing here touches
// it. Once built, DataModuleCreate leaves the session connected with no
// transaction open and the clock read.

#include "framework/gui/DataModule.h"

class TDateTimeField;
class TFloatField;
class TOraQuery;
class TOraSession;
class TStringField;

class TDM : public TDataModule {
public:
  explicit TDM(TComponent* AOwner);
  ~TDM() override;

  void DataModuleCreate();

  TOraSession* Conexao;
  TOraQuery* Data;
  TDateTimeField* DataSYSDATE;
  TStringField* DataMES;
  TFloatField* DataDD;
  TFloatField* DataMM;
  TFloatField* DataYYYY;
  TFloatField* DataHH;
  TFloatField* DataMI;
  TFloatField* DataSS;
  // On the default session, which is Conexao: the first session the program makes.
  TOraQuery* QryUnidadeLogon;
};

extern TDM* DM;
