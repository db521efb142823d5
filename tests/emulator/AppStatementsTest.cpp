// The application's own statements, as its windows send them, against a
// schema with its tables, key triggers and chart view.

#include "EmuFixture.h"

#include <optional>

namespace {

using TRows = std::vector<std::vector<std::string>>;
using TBinds = std::vector<std::pair<std::string, std::optional<std::string>>>; // nullopt: NULL

const char* const Schema = R"(
CREATE TABLE TALM_UNIDADES (CODUNIDADE NUMBER NOT NULL PRIMARY KEY, SIGLA VARCHAR2(20) NOT NULL);
CREATE TABLE TALM_SETORES (
  CODSETOR NUMBER NOT NULL PRIMARY KEY, IDENTSETOR VARCHAR2(10) NOT NULL, DESCRICAO VARCHAR2(70) NOT NULL,
  DATAINCLUSAO DATE NOT NULL, DATAEXCLUSAO DATE, CODSETORSUBOR NUMBER, SITUACAO VARCHAR2(7) NOT NULL,
  NIVEL VARCHAR2(15), SALA VARCHAR2(16), RAMAL VARCHAR2(16), PERTENCE VARCHAR2(3) NOT NULL,
  EMAIL VARCHAR2(40), DENOMINACAO VARCHAR2(70), CODFUNCAO VARCHAR2(5),
  CODUNIDADE NUMBER NOT NULL REFERENCES TALM_UNIDADES (CODUNIDADE));
CREATE TABLE TALM_SETORAPELIDOS (CODSETOR NUMBER NOT NULL, CODSETORAPELIDO NUMBER NOT NULL,
  DESCRICAO VARCHAR2(70), PRIMARY KEY (CODSETOR, CODSETORAPELIDO));
CREATE TABLE TALM_USUARIOS (CODUSUARIO NUMBER PRIMARY KEY, NOME VARCHAR2(60), NUMMATRIC VARCHAR2(20),
  SENHA VARCHAR2(32), PASSWORD VARCHAR2(30));
CREATE TABLE TALM_SERVIDORES (CODSERVIDOR NUMBER PRIMARY KEY, CODUNIDADE NUMBER);
CREATE TABLE TALM_AUDITUSOS (CODUSUARIO NUMBER NOT NULL, CODAPLICACAO NUMBER NOT NULL, DTINICIOUSO DATE,
  MAQUINA VARCHAR2(40) NOT NULL, PRIMARY KEY (CODUSUARIO, CODAPLICACAO, MAQUINA));
CREATE SEQUENCE SEQ_SETORES;
CREATE SEQUENCE SEQ_SETORAPELIDOS;
CREATE OR REPLACE TRIGGER TRG_SETORES BEFORE INSERT ON TALM_SETORES FOR EACH ROW
WHEN (NEW.CODSETOR IS NULL)
BEGIN
  SELECT SEQ_SETORES.NEXTVAL INTO :NEW.CODSETOR FROM DUAL;
END;
/
CREATE OR REPLACE TRIGGER TRG_SETORAPELIDOS BEFORE INSERT ON TALM_SETORAPELIDOS FOR EACH ROW
BEGIN
  :NEW.CODSETORAPELIDO := SEQ_SETORAPELIDOS.NEXTVAL;
END;
/
CREATE OR REPLACE VIEW TALM_VW_SETORES AS
  SELECT CODSETOR, IDENTSETOR, IDENTSETOR || ' - ' || DESCRICAO DESCRICAO2, DATAINCLUSAO, DATAEXCLUSAO,
         SITUACAO, PERTENCE, NIVEL, RAMAL, SALA, EMAIL
  FROM TALM_SETORES;
INSERT INTO TALM_UNIDADES VALUES (1, 'REITORIA');
INSERT INTO TALM_USUARIOS VALUES (7, 'Maria', '123', 'abc', 'segredo');
INSERT INTO TALM_SERVIDORES VALUES (7, 1);
)";

// The sector window's insert, as the dataset sends it for a new row.
const char* const InsertSetor =
    "INSERT INTO TALM_SETORES\n"
    "  (CODSETOR, IDENTSETOR, DESCRICAO, DATAINCLUSAO, DATAEXCLUSAO, CODSETORSUBOR, SITUACAO, NIVEL, SALA, "
    "RAMAL, "
    "PERTENCE, EMAIL, DENOMINACAO, CODFUNCAO, CODUNIDADE)\n"
    "VALUES\n"
    "  (:CODSETOR, :IDENTSETOR, :DESCRICAO, :DATAINCLUSAO, :DATAEXCLUSAO, :CODSETORSUBOR, :SITUACAO, :NIVEL, "
    ":SALA, :RAMAL, :PERTENCE, :EMAIL, :DENOMINACAO, :CODFUNCAO, :CODUNIDADE)";

} // namespace

class AppStatementsTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FApp = FFolder + "/app.db";
    CreateDatabase(FApp, Schema);
    AddAccount(FApp, "scott", "tiger");
    ASSERT_EQ(Logon(FLogon, FApp), OCI_SUCCESS) << ErrorText();
  }

  // Binds every value as the layer binds a string parameter (SQLT_STR, an
  // empty text or an indicator of -1 for NULL) and runs the statement.
  sword RunBound(const std::string& sql, const TBinds& binds) {
    OCIStmt* stmt = Prepare(sql);
    std::vector<std::string> buffers;
    std::vector<sb2> indicators(binds.size());
    buffers.reserve(binds.size());
    for (std::size_t i = 0; i < binds.size(); ++i) {
      buffers.push_back(binds[i].second.value_or(""));
      indicators[i] = binds[i].second ? 0 : -1;
      OCIBind* bind = nullptr;
      EXPECT_EQ(OCIBindByName(stmt, &bind, FError, Text(binds[i].first),
                              static_cast<sb4>(binds[i].first.size()), buffers[i].data(),
                              static_cast<sb4>(buffers[i].size() + 1), SQLT_STR, &indicators[i], nullptr,
                              nullptr, 0, nullptr, 0),
                OCI_SUCCESS)
          << binds[i].first;
    }
    const sword status = Execute(FLogon, stmt);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  }

  TBinds Setor(const std::string& ident, const std::string& date) {
    return {{"CODSETOR", ""},       {"IDENTSETOR", ident}, {"DESCRICAO", "Setor " + ident},
            {"DATAINCLUSAO", date}, {"DATAEXCLUSAO", {}},  {"CODSETORSUBOR", {}},
            {"SITUACAO", "ATIVO"},  {"NIVEL", "1."},       {"SALA", ""},
            {"RAMAL", "1234"},      {"PERTENCE", "SIM"},   {"EMAIL", {}},
            {"DENOMINACAO", {}},    {"CODFUNCAO", "CD1"},  {"CODUNIDADE", "1"}};
  }

  std::string FApp;
  TLogon FLogon;
};

TEST_F(AppStatementsTest, TheDataModuleReadsTheServersClock) {
  const std::string sql =
      "select SYSDATE,\r\n       TO_CHAR(SYSDATE,'Month')mes,\r\n"
      "       TO_NUMBER(TO_CHAR(SYSDATE,'dd'))dd,\r\n       TO_NUMBER(TO_CHAR(SYSDATE,'mm'))mm,\r\n"
      "       TO_NUMBER(TO_CHAR(SYSDATE,'yyyy'))yyyy,\r\n       TO_NUMBER(TO_CHAR(SYSDATE,'HH'))hh,\r\n"
      "       TO_NUMBER(TO_CHAR(SYSDATE,'MI'))mi,\r\n       TO_NUMBER(TO_CHAR(SYSDATE,'SS'))ss\r\n"
      "\r\n from DUAL";
  OCIStmt* stmt = Prepare(sql);
  ASSERT_EQ(Execute(FLogon, stmt, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << ErrorText();
  const std::vector<std::pair<std::string, ub2>> expected = {
      {"SYSDATE", 12}, {"MES", 1}, {"DD", 2}, {"MM", 2}, {"YYYY", 2}, {"HH", 2}, {"MI", 2}, {"SS", 2}};
  ASSERT_EQ(Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT), expected.size());
  for (ub4 i = 0; i < expected.size(); ++i) {
    void* param = nullptr;
    OCIParamGet(stmt, OCI_HTYPE_STMT, FError, &param, i + 1);
    OraText* name = nullptr;
    ub4 length = 0;
    OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &length, OCI_ATTR_NAME, FError);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), length), expected[i].first);
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), expected[i].second)
        << expected[i].first;
  }
  const TRows rows = Rows(FLogon, sql);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1].size(), 9u + (rows[0][1].find("ç") != std::string::npos)); // padded to "Fevereiro"
  const int hour = std::stoi(rows[0][5]);
  EXPECT_TRUE(hour >= 1 && hour <= 12) << hour;
}

TEST_F(AppStatementsTest, LoginReadsTheUserAndKeepsTheAuditRow) {
  EXPECT_EQ(Rows(FLogon,
                 "SELECT  A.CODUSUARIO,\n        A.NOME,\n        B.CODUNIDADE\nFROM    TALM_USUARIOS A, "
                 "TALM_SERVIDORES B\nWHERE   A.CODUSUARIO = B.CODSERVIDOR\nAND A.NUMMATRIC = '123'"),
            (TRows{{"7", "Maria", "1"}}));
  const TBinds use = {
      {"CODUSUARIO", "7"}, {"CODAPLICACAO", "3"}, {"DTINICIOUSO", "12/12/2026"}, {"MAQUINA", "PC1"}};
  ASSERT_EQ(
      RunBound("INSERT INTO TALM_AUDITUSOS\n  (CODUSUARIO, CODAPLICACAO, DTINICIOUSO, MAQUINA)\nVALUES\n"
               "  (:CODUSUARIO, :CODAPLICACAO, :DTINICIOUSO, :MAQUINA)",
               use),
      OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(Value(FLogon, "select TO_CHAR(DTINICIOUSO, 'YYYY-MM-DD HH24:MI:SS') from TALM_AUDITUSOS"),
            "2026-12-12 00:00:00");
  ASSERT_EQ(
      RunBound(
          "DELETE FROM TALM_AUDITUSOS\nWHERE CODUSUARIO = :pCODUSUARIO\nAND CODAPLICACAO = :pCODAPLICACAO\n"
          "AND MAQUINA = :pNOMEMAQUIMA   ",
          {{"pCODUSUARIO", "7"}, {"pCODAPLICACAO", "3"}, {"pNOMEMAQUIMA", "PC1"}}),
      OCI_SUCCESS);
  EXPECT_EQ(Value(FLogon, "select count(*) from TALM_AUDITUSOS"), "0");
}

TEST_F(AppStatementsTest, TheSectorWindowInsertsSearchesAndCharts) {
  EXPECT_EQ(Rows(FLogon,
                 "select *\nfrom TALM_SETORES\nwhere 0=1\n-- where codsetor = (select MAX(codsetor) codsetor "
                 "from talm_setores)\n--order by descricao"),
            TRows{});
  ASSERT_EQ(RunBound(InsertSetor, Setor("AB1", "05/01/2024")), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(RunBound(InsertSetor, Setor("XY", "06/01/2024")), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Rows(FLogon, "select CODSETOR, SALA from TALM_SETORES order by CODSETOR"),
            (TRows{{"1", "<null>"}, {"2", "<null>"}}));

  // Two pseudonyms sent with 0 get keys of their own.
  for (const char* name : {"Primeiro", "Segundo"})
    ASSERT_EQ(RunBound("INSERT INTO talm_setorapelidos\n  (CODSETOR, CODSETORAPELIDO, DESCRICAO)\nVALUES\n"
                       "  (:CODSETOR, :CODSETORAPELIDO, :DESCRICAO)",
                       {{"CODSETOR", "1"}, {"CODSETORAPELIDO", "0"}, {"DESCRICAO", name}}),
              OCI_SUCCESS)
        << ErrorText();
  EXPECT_EQ(Rows(FLogon, "select * from talm_setorapelidos\n where codsetor = 1"),
            (TRows{{"1", "1", "Primeiro"}, {"1", "2", "Segundo"}}));

  // The standard search: text and date conditions as the search window builds them.
  EXPECT_EQ(Rows(FLogon,
                 "SELECT \n*\n  FROM TALM_SETORES\n WHERE \nCODUNIDADE = 1 AND\nUPPER(IDENTSETOR) LIKE "
                 "UPPER('ab%')\n ORDER BY IDENTSETOR")
                .size(),
            1u);
  EXPECT_EQ(Value(FLogon, "SELECT IDENTSETOR FROM TALM_SETORES WHERE DATAINCLUSAO = '06/01/2024'"), "XY");
  EXPECT_EQ(Value(FLogon, "SELECT count(*) QTD\nFROM TALM_SETORES\nWHERE CODSETOR = 2"), "1");

  // Editing: update by the old key, then the chart's view.
  TBinds update = Setor("AB2", "07/01/2024");
  update[0].second = "1";
  update.push_back({"OLD_CODSETOR", "1"});
  ASSERT_EQ(
      RunBound(
          "UPDATE TALM_SETORES\nSET\n  CODSETOR = :CODSETOR,\n  IDENTSETOR = :IDENTSETOR,\n"
          "  DESCRICAO = :DESCRICAO,\n  DATAINCLUSAO = :DATAINCLUSAO,\n  DATAEXCLUSAO = :DATAEXCLUSAO,\n"
          "  CODSETORSUBOR = :CODSETORSUBOR,\n  SITUACAO = :SITUACAO,\n  NIVEL = :NIVEL,\n  SALA = :SALA,\n"
          "  RAMAL = :RAMAL,\n  PERTENCE = :PERTENCE,\n  EMAIL = :EMAIL,\n  DENOMINACAO = :DENOMINACAO,\n"
          "  CODFUNCAO = :CODFUNCAO,\n  CODUNIDADE = :CODUNIDADE\nWHERE\n  CODSETOR = :OLD_CODSETOR",
          update),
      OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(Rows(FLogon,
                 "select CODSETOR, IDENTSETOR, DESCRICAO2,\n          DATAINCLUSAO, DATAEXCLUSAO,\n"
                 "          SITUACAO,PERTENCE,\n          NIVEL,RAMAL,SALA,EMAIL\n  from TALM_VW_SETORES\n"
                 " where PERTENCE = 'SIM'\norder by NIVEL , CODSETOR"),
            (TRows{{"1", "AB2", "AB2 - Setor AB2", "07/01/2024", "<null>", "ATIVO", "SIM", "1.", "1234",
                    "<null>", "<null>"},
                   {"2", "XY", "XY - Setor XY", "06/01/2024", "<null>", "ATIVO", "SIM", "1.", "1234",
                    "<null>", "<null>"}}));
  ASSERT_EQ(RunBound("DELETE FROM TALM_SETORES\nWHERE\n  CODSETOR = :CODSETOR", {{"CODSETOR", "2"}}),
            OCI_SUCCESS);
  Run(FLogon, "COMMIT");
  EXPECT_EQ(Value(FLogon, "select count(*) from TALM_SETORES"), "1");
}
