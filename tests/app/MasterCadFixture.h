#pragma once
// A registration window of the tests' own on the data module of a fresh demo
// database: TSalasCad keeps the rooms of TESTE_SALAS (CODIGO the key; SALA,
// with Tag 3 and the label "Sala", must be filled; DESCRICAO is offered to
// the search), with an edit, a grid and a combo box. A room that a row of
// TESTE_RESERVAS names cannot be deleted. The window runs as the program runs
// it: created, it shows itself modally, and the test acts as the user inside
// that session.

#include "app/UDm.h"
#include "app/UMasterCad.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/data/DataSource.h"
#include "framework/data/Fields.h"
#include "framework/gui/Actions.h"
#include "framework/gui/DBControls.h"
#include "framework/gui/DBGrid.h"
#include "framework/gui/StatusBar.h"
#include "tests/app/ProgramFixture.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

class TSalasCad : public TMasterCad {
public:
  explicit TSalasCad(TComponent* AOwner) : TMasterCad(AOwner) {
    SetCaption("Cadastro de Salas");
    Query->SQL().SetText("SELECT * FROM TESTE_SALAS ORDER BY CODIGO");
    Query->SQLInsert().SetText("INSERT INTO TESTE_SALAS (CODIGO, SALA, DESCRICAO)\n"
                               "VALUES (:CODIGO, :SALA, :DESCRICAO)");
    Query->SQLUpdate().SetText(
        "UPDATE TESTE_SALAS SET CODIGO = :CODIGO, SALA = :SALA, DESCRICAO = :DESCRICAO\n"
        "WHERE CODIGO = :OLD_CODIGO");
    Query->SQLDelete().SetText("DELETE FROM TESTE_SALAS WHERE CODIGO = :CODIGO");
    QueryCODIGO = Field<TFloatField>("CODIGO", 0);
    QuerySALA = Field<TStringField>("SALA", 3);
    QuerySALA->SetSize(16);
    QuerySALA->SetDisplayLabel("Sala");
    QueryDESCRICAO = Field<TStringField>("DESCRICAO", 2);
    QueryDESCRICAO->SetSize(40);

    edtSala = new TDBEdit(ClientArea());
    edtSala->SetDataSource(DS);
    edtSala->SetDataField("SALA");
    edtSala->setGeometry(8, 8, 200, 24);
    cboDescricao = new TDBComboBox(ClientArea());
    cboDescricao->SetDataSource(DS);
    cboDescricao->SetDataField("DESCRICAO");
    cboDescricao->SetItems({"Laboratório", "Auditório"});
    cboDescricao->setGeometry(8, 40, 200, 24);
    Grade = new TDBGrid(ClientArea());
    Grade->SetDataSource(DS);
    Grade->setGeometry(8, 72, 400, 150);
    OnCreate = [this](TPersistent*) { FormCreate(); };
  }

  void FormCreate() {
    UMasterCad::Tabela = "TESTE_SALAS";
    UMasterCad::Titulo = "Salas";
    TMasterCad::FormCreate();
  }

  TFloatField* QueryCODIGO;
  TStringField* QuerySALA;
  TStringField* QueryDESCRICAO;
  TDBEdit* edtSala;
  TDBComboBox* cboDescricao;
  TDBGrid* Grade;

private:
  template <class F> F* Field(const char* name, int tag) {
    auto* field = new F(this);
    field->SetFieldName(name);
    field->SetTag(tag);
    field->SetDataSet(Query);
    return field;
  }
};

class MasterCadTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Exec("CREATE TABLE TESTE_SALAS (CODIGO NUMBER NOT NULL PRIMARY KEY, SALA VARCHAR2(16), "
         "DESCRICAO VARCHAR2(40))");
    Exec("CREATE TABLE TESTE_RESERVAS (CODRESERVA NUMBER NOT NULL PRIMARY KEY, "
         "CODIGO NUMBER NOT NULL REFERENCES TESTE_SALAS (CODIGO))");
    Application.CreateForm(DM);
  }

  void AddRoom(int code, const std::string& room) {
    Exec("INSERT INTO TESTE_SALAS VALUES (" + std::to_string(code) + ", '" + room + "', NULL)");
  }
  void Reserve(int room) {
    Exec("INSERT INTO TESTE_RESERVAS VALUES (" + std::to_string(room) + ", " + std::to_string(room) + ")");
  }

  // Runs a window of class W: the script acts inside its modal session; the
  // rounds after are the sessions that follow when the window refuses to
  // close. The window is freed afterwards.
  template <class W = TSalasCad> using TScript = std::type_identity_t<std::function<void(W&)>>;
  template <class W = TSalasCad> void Run(TScript<W> script, std::vector<TScript<W>> rounds = {}) {
    Modals.Expect([script](TForm& form) { script(dynamic_cast<W&>(form)); });
    for (auto& round : rounds)
      Modals.Expect([round](TForm& form) { round(dynamic_cast<W&>(form)); });
    ::CreateForm<W>(&Application);
    FreeWindows();
  }

  // New with a room typed in, as a user fills the window.
  static void TypeNew(TSalasCad& window, int code, const std::string& room) {
    window.actNovoExecute();
    window.QueryCODIGO->SetAsInteger(code);
    window.QuerySALA->SetAsString(room);
  }

  static int Depth() { return DM->Conexao->Tag(); }
  static bool InTransaction() { return DM->Conexao->InTransaction(); }
  int Rooms(const std::string& where = "1=1") { return Count("TESTE_SALAS WHERE " + where); }
  static std::string Status(TMasterCad& window) { return window.StatusBar->Panels(0).Text(); }
};
