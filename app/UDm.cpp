/*
 * Builds the data module's components in code. It creates an Oracle session from the registry
 * settings, a query that reads the server's clock into persistent fields, and the unit look-up
 * query, all between BeginLoading and EndLoading. The constructor only binds DataModuleCreate as
 * the OnCreate handler and does not call it. That handler then settles the session's transaction
 * state and opens the clock query.
 */
#include "app/UDm.h"

#include "app/AppSettings.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/data/Fields.h"

// The destructor clears this only when it still points at the module being destroyed.
TDM* DM = nullptr;

namespace {

// Creates a field owned by the module and bound to query by its column name fieldName; name is the
// component's own name.
template <class F>
F* PersistentField(TDM* module, TOraQuery* query, const char* name, const char* fieldName) {
  auto* field = new F(module);
  field->SetName(name);
  field->SetFieldName(fieldName);
  field->SetDataSet(query);
  return field;
}

} // namespace

TDM::TDM(TComponent* AOwner) : TDataModule(AOwner) {
  const TAppSettings settings = ReadAppSettings();
  BeginLoading();
  Conexao = new TOraSession(this);
  Conexao->SetName("Conexao");
  Conexao->SetConnectPrompt(false);
  Conexao->SetUsername(AccountName);
  Conexao->SetPassword(settings.Password);
  Conexao->SetServer(settings.Alias);
  Conexao->SetAutoCommit(false);
  Conexao->SetConnected(true); // applied when loading ends
  Conexao->SetTag(0);

  Data = new TOraQuery(this);
  Data->SetName("Data");
  Data->SetSession(Conexao);
  Data->SQL().SetText("select SYSDATE,\n"
                      "       TO_CHAR(SYSDATE,'Month')mes,\n"
                      "       TO_NUMBER(TO_CHAR(SYSDATE,'dd'))dd,\n"
                      "       TO_NUMBER(TO_CHAR(SYSDATE,'mm'))mm,\n"
                      "       TO_NUMBER(TO_CHAR(SYSDATE,'yyyy'))yyyy,\n"
                      "       TO_NUMBER(TO_CHAR(SYSDATE,'HH'))hh,\n"
                      "       TO_NUMBER(TO_CHAR(SYSDATE,'MI'))mi,\n"
                      "       TO_NUMBER(TO_CHAR(SYSDATE,'SS'))ss\n"
                      "\n"
                      " from DUAL");
  DataSYSDATE = PersistentField<TDateTimeField>(this, Data, "DataSYSDATE", "SYSDATE");
  DataMES = PersistentField<TStringField>(this, Data, "DataMES", "MES");
  // MES holds at most 9 characters.
  DataMES->SetSize(9);
  DataDD = PersistentField<TFloatField>(this, Data, "DataDD", "DD");
  DataMM = PersistentField<TFloatField>(this, Data, "DataMM", "MM");
  DataYYYY = PersistentField<TFloatField>(this, Data, "DataYYYY", "YYYY");
  DataHH = PersistentField<TFloatField>(this, Data, "DataHH", "HH");
  DataMI = PersistentField<TFloatField>(this, Data, "DataMI", "MI");
  DataSS = PersistentField<TFloatField>(this, Data, "DataSS", "SS");

  QryUnidadeLogon = new TOraQuery(this);
  QryUnidadeLogon->SetName("QryUnidadeLogon");
  QryUnidadeLogon->SQL().SetText("select EU.SIGLA\n"
                                 "from   TALM_UNIDADES EU\n"
                                 "where  EU.CODUNIDADE = :CODUNIDADE");
  EndLoading();
  // DataModuleCreate becomes the OnCreate handler; the constructor itself never calls it.
  OnCreate = [this](TPersistent*) { DataModuleCreate(); };
}

TDM::~TDM() {
  if (DM == this) DM = nullptr;
}

void TDM::DataModuleCreate() {
  // Connects only when loading has not already done so.
  if (!Conexao->Connected()) Conexao->Connect();
  // Starting a transaction when none is open and then rolling it back leaves the session with
  // nothing pending and no transaction open, whatever state it was in.
  if (!Conexao->InTransaction()) Conexao->StartTransaction();
  Conexao->Rollback();
  // Fills DataSYSDATE through DataSS with the server's current date and time.
  Data->Open();
}
