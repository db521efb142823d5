// The application's statements as its windows send them, on a fresh database
// made from its schema script: the data module's two sessions (Conexao,
// whose work waits for a commit, and the login's ConexaoSenha, which commits
// after each statement), parameters bound by name as the Oracle layer binds them,
// and the statements the dataset builds around the windows' texts (refresh,
// lock, record count).

#include "EmuFixture.h"

#include "oci-emulator/admin/Admin.h"
#include "oci-emulator/sql/SqlLexer.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

namespace {

// A statement's lines as a window's string list holds them: each ended by a
// line break.
std::string Lines(std::initializer_list<const char*> lines) {
  // Every line gets its own line break, the last one too, so a non-empty result always ends in
  // "\n".
  std::string text;
  for (const char* line : lines)
    text += std::string(line) + "\n";
  return text;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the schema script's bytes unchanged, line ends included.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The demo users' MD5 password digests.
const char* const AnaSenha = "3c75b8481924b03bed89223838c4df2f";  // "talmora1"
const char* const NovaSenha = "e10adc3949ba59abbe56e057f20f883e"; // "123456"

// The login window's queries of the user and of the open use.
const std::string Usuario = Lines(
    {"SELECT  A.CODUSUARIO,", "        A.NOME,", "        A.NUMMATRIC,", "        A.SENHA,",
     "        A.PASSWORD,", "        B.CODUNIDADE", "FROM    TALM_USUARIOS A, TALM_SERVIDORES B",
     "WHERE   A.CODUSUARIO = B.CODSERVIDOR", "AND A.NUMMATRIC = :pNUMMATRICULA", "AND A.SENHA = :pSENHA"});
// The trailing spaces of the last line stay in the text, so the statement is sent exactly as the
// window holds it.
const std::string Usos = Lines({"select * from TALM_AUDITUSOS", "where CODUSUARIO = :pCODUSUARIO",
                                "and CODAPLICACAO = :pCODAPLICACAO", "and MAQUINA = :pNOMEMAQUIMA   "});

// The sector window's statements.
const std::string SetoresInicial =
    Lines({"select *", "from TALM_SETORES", "where 0=1",
           "-- where codsetor = (select MAX(codsetor) codsetor from talm_setores)", "--order by descricao"});
// All fifteen columns are bound by name, in the order Setor builds them.
const std::string InsertSetor = Lines(
    {"INSERT INTO TALM_SETORES",
     "  (CODSETOR, IDENTSETOR, DESCRICAO, DATAINCLUSAO, DATAEXCLUSAO, CODSETORSUBOR, SITUACAO, NIVEL, SALA, "
     "RAMAL, PERTENCE, EMAIL, DENOMINACAO, CODFUNCAO, CODUNIDADE)",
     "VALUES",
     "  (:CODSETOR, :IDENTSETOR, :DESCRICAO, :DATAINCLUSAO, :DATAEXCLUSAO, :CODSETORSUBOR, :SITUACAO, "
     ":NIVEL, :SALA, :RAMAL, :PERTENCE, :EMAIL, :DENOMINACAO, :CODFUNCAO, :CODUNIDADE)"});
// The key column is set like any other and the row is found through OLD_CODSETOR, so callers
// append that parameter to a Setor list.
const std::string UpdateSetor = Lines(
    {"UPDATE TALM_SETORES", "SET", "  CODSETOR = :CODSETOR,", "  IDENTSETOR = :IDENTSETOR,",
     "  DESCRICAO = :DESCRICAO,", "  DATAINCLUSAO = :DATAINCLUSAO,", "  DATAEXCLUSAO = :DATAEXCLUSAO,",
     "  CODSETORSUBOR = :CODSETORSUBOR,", "  SITUACAO = :SITUACAO,", "  NIVEL = :NIVEL,", "  SALA = :SALA,",
     "  RAMAL = :RAMAL,", "  PERTENCE = :PERTENCE,", "  EMAIL = :EMAIL,", "  DENOMINACAO = :DENOMINACAO,",
     "  CODFUNCAO = :CODFUNCAO,", "  CODUNIDADE = :CODUNIDADE", "WHERE", "  CODSETOR = :OLD_CODSETOR"});
const std::string DeleteSetor = Lines({"DELETE FROM TALM_SETORES", "WHERE", "  CODSETOR = :CODSETOR"});
// NOWAIT makes a session that meets a row already locked by another fail at once with ORA-00054
// instead of waiting.
const std::string LockSetor =
    Lines({"SELECT * FROM TALM_SETORES", "WHERE", "  CODSETOR = :CODSETOR", "FOR UPDATE NOWAIT"});
const std::string Pseudonimos = Lines({"select * from talm_setorapelidos", " where codsetor = :CODSETOR"});
const std::string InsertPseudonimo =
    Lines({"INSERT INTO talm_setorapelidos", "  (CODSETOR, CODSETORAPELIDO, DESCRICAO)", "VALUES",
           "  (:CODSETOR, :CODSETORAPELIDO, :DESCRICAO)"});
// The row is found by both old key columns, so either key may change.
const std::string UpdatePseudonimo =
    Lines({"UPDATE talm_setorapelidos", "SET", "  CODSETOR = :CODSETOR,",
           "  CODSETORAPELIDO = :CODSETORAPELIDO,", "  DESCRICAO = :DESCRICAO", "WHERE",
           "  CODSETOR = :OLD_CODSETOR and", "  CODSETORAPELIDO = :OLD_CODSETORAPELIDO"});
const std::string DeletePseudonimo =
    Lines({"DELETE FROM talm_setorapelidos", "WHERE", "  CODSETOR = :CODSETOR and",
           "  CODSETORAPELIDO = :CODSETORAPELIDO"});

// The search window's statement: its lines joined as the string list joins
// them, over the sector window's table and unit filter.
std::string Pesquisa(const std::string& condition, const std::string& origin) {
  // For example, Pesquisa("CODSETOR = 6", "CODSETOR") gives seven lines, the last being " ORDER BY
  // CODSETOR"; the temporary string behind the last c_str lives until Lines returns.
  return Lines({"SELECT ", "*", "  FROM TALM_SETORES", " WHERE ", "CODUNIDADE=1 AND ", condition.c_str(),
                (" ORDER BY " + origin).c_str()});
}

// A sector row as the sector window binds it: numbers as floats, dates as
// dates, texts as strings; an empty key as NULL.
std::vector<TParam> Setor(std::optional<double> codigo, const char* ident, const char* nivel,
                          const char* pertence) {
  // The fifteen parameters in InsertSetor's column order; an empty codigo binds CODSETOR as a NULL
  // float and a null nivel binds NIVEL as a NULL string, while DESCRICAO becomes "Setor " followed
  // by ident.
  return {codigo ? FloatParam("CODSETOR", *codigo) : NullParam("CODSETOR", SQLT_FLT),
          TextParam("IDENTSETOR", ident),
          TextParam("DESCRICAO", std::string("Setor ") + ident),
          DateParam("DATAINCLUSAO", 2026, 12, 13),
          NullParam("DATAEXCLUSAO", SQLT_DAT),
          NullParam("CODSETORSUBOR", SQLT_FLT),
          TextParam("SITUACAO", "ATIVO"),
          nivel ? TextParam("NIVEL", nivel) : NullParam("NIVEL", SQLT_STR),
          TextParam("SALA", "B12"),
          TextParam("RAMAL", "4321"),
          TextParam("PERTENCE", pertence),
          NullParam("EMAIL", SQLT_STR),
          NullParam("DENOMINACAO", SQLT_STR),
          TextParam("CODFUNCAO", "FG1"),
          FloatParam("CODUNIDADE", 1)};
}

} // namespace

// Every test works on a database built afresh from the schema script, through two sessions of one
// account, so work one session has not committed is invisible to the other and its row locks block
// it.
class AppStatementsTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    const std::string database = FFolder + "/quadrivio.db";
    // QUADRIVIO_SCHEMA is the schema script's path; its statements run through the same admin code
    // the tool uses.
    CreateDatabase(database, ReadFile(QUADRIVIO_SCHEMA));
    AddAccount(database, "producao", "tucanos48");
    ASSERT_EQ(Logon(FConexao, database, "producao", "tucanos48"), OCI_SUCCESS) << ErrorText();
    // A second, separate session, not a second handle on the first one.
    ASSERT_EQ(Logon(FConexaoSenha, database, "producao", "tucanos48"), OCI_SUCCESS) << ErrorText();
  }

  // ConexaoSenha commits after every statement that is no query, as the
  // layer's auto-commit does.
  std::string Senha(const std::string& sql, std::vector<TParam> params = {}) {
    // Queries are left uncommitted, so any locks they take stay held by this session.
    const std::string answer = Answer(FConexaoSenha, sql, std::move(params));
    // A commit that fails is reported as a test failure, not returned.
    if (ClassifySql(sql).Kind != TSqlKind::Query) {
      EXPECT_EQ(OCITransCommit(FConexaoSenha.Service, FError, OCI_DEFAULT), OCI_SUCCESS) << ErrorText();
    }
    return answer;
  }

  // The rows a DML statement changed, as the dataset checks them after a
  // posted row; -1 when it failed.
  long Changed(const TLogon& logon, const std::string& sql, std::vector<TParam> params) {
    // Changed prepares, binds and executes in one go and frees the statement on success and
    // failure alike; after a -1, ErrorText and ErrorCode describe the failure.
    OCIStmt* stmt = Prepare(sql);
    BindParams(stmt, params);
    const sword status = Execute(logon, stmt);
    // OCI_ATTR_ROW_COUNT is the number of rows the DML touched, so an update that finds no row
    // gives 0, not -1.
    const long rows =
        status == OCI_SUCCESS ? static_cast<long>(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT)) : -1;
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return rows;
  }

  // The columns of a query that describe reports as never NULL, which the
  // dataset makes its required fields.
  std::string Required(const std::string& sql) {
    // OCI_DESCRIBE_ONLY describes the select list without running the query or fetching rows.
    OCIStmt* stmt = Prepare(sql);
    EXPECT_EQ(Execute(FConexao, stmt, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << sql << ": " << ErrorText();
    std::string names;
    const ub4 count = Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT);
    // Select-list positions in OCI run from 1 to the column count.
    for (ub4 i = 1; i <= count; ++i) {
      void* param = nullptr;
      OCIParamGet(stmt, OCI_HTYPE_STMT, FError, &param, i);
      // A nonzero IS_NULL means the column may hold NULL, so only columns that never do are
      // collected.
      if (Attribute<ub1>(param, OCI_ATTR_IS_NULL, OCI_DTYPE_PARAM) != 0) continue;
      OraText* name = nullptr;
      ub4 length = 0;
      OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &length, OCI_ATTR_NAME, FError);
      // Names are joined by commas in select-list order; Pseudonimos, for example, gives
      // "CODSETOR,CODSETORAPELIDO".
      names += (names.empty() ? "" : ",") + std::string(reinterpret_cast<char*>(name), length);
    }
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return names;
  }

  TLogon FConexao;
  TLogon FConexaoSenha;
};

// The fields the windows' definitions make required are the columns the
// schema makes NOT NULL, through the chart's view too.
TEST_F(AppStatementsTest, TheWindowsRequiredFieldsAreTheSchemasRequiredColumns) {
  struct TCase {
    std::string Sql;
    const char* Required;
  };
  // The chart view's DESCRICAO2 is not required, while the table's DESCRICAO is.
  const TCase cases[] = {
      {"SELECT A.* FROM TALM_AUTAPLICACOES A", "CODAPLICACAO,CODUSUARIO,DTAUTORIZACAO"},
      {Lines({"SELECT CODUNIDADE, SIGLA         ", "FROM TALM_UNIDADES", "ORDER BY CODUNIDADE"}),
       "CODUNIDADE,SIGLA"},
      {SetoresInicial, "CODSETOR,IDENTSETOR,DESCRICAO,DATAINCLUSAO,SITUACAO,PERTENCE,CODUNIDADE"},
      {Pseudonimos, "CODSETOR,CODSETORAPELIDO"},
      {Lines({"select CODSETOR, IDENTSETOR, DESCRICAO2,", "          DATAINCLUSAO, DATAEXCLUSAO,",
              "          SITUACAO,PERTENCE,", "          NIVEL,RAMAL,SALA,EMAIL", "  from TALM_VW_SETORES",
              " where PERTENCE = 'SIM'", "order by NIVEL "}),
       "CODSETOR,IDENTSETOR,DATAINCLUSAO,SITUACAO,PERTENCE"},
      {Lines({"select CODSETOR, IDENTSETOR, DESCRICAO,", "          DATAINCLUSAO, DATAEXCLUSAO,",
              "          SITUACAO,PERTENCE,", "          NIVEL,RAMAL,SALA,EMAIL", "  from TALM_SETORES",
              " where SITUACAO = 'ATIVO' and PERTENCE = 'NAO'", "order by DESCRICAO"}),
       "CODSETOR,IDENTSETOR,DESCRICAO,DATAINCLUSAO,SITUACAO,PERTENCE"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Required(c.Sql), c.Required) << c.Sql;
}

// A sector sent with a key keeps it and one sent without takes the next; a
// pseudonym takes the next whatever it was sent with.
TEST_F(AppStatementsTest, NewRowsTakeTheirKeysFromTheTriggers) {
  struct TCase {
    const char* Ident;
    std::optional<double> Sent;
    const char* Stored;
  };
  // The first sector without a key gets 1001, the one sent with 55 keeps it, and the next without
  // a key gets 1002, so a key sent by the window does not use up a generated one.
  const TCase setores[] = {{"SEMCHAVE", {}, "1001"}, {"COMCHAVE", 55, "55"}, {"OUTRO", {}, "1002"}};
  for (const TCase& c : setores) {
    ASSERT_EQ(Changed(FConexao, InsertSetor, Setor(c.Sent, c.Ident, nullptr, "NAO")), 1) << ErrorText();
    EXPECT_EQ(Value(FConexao,
                    std::string("select CODSETOR from TALM_SETORES where IDENTSETOR = '") + c.Ident + "'"),
              c.Stored)
        << c.Ident;
  }
  // Sent keys of 0, 0 and 7 are all replaced.
  for (const double sent : {0.0, 0.0, 7.0})
    ASSERT_EQ(Changed(FConexao, InsertPseudonimo,
                      {FloatParam("CODSETOR", 55), FloatParam("CODSETORAPELIDO", sent),
                       TextParam("DESCRICAO", "x")}),
              1)
        << ErrorText();
  // Answer joins columns with "|" and rows with ";".
  EXPECT_EQ(Answer(FConexao, "select CODSETORAPELIDO from TALM_SETORAPELIDOS where CODSETOR = 55 order by 1"),
            "1005;1006;1007");
}

TEST_F(AppStatementsTest, TheDataModuleReadsTheServersClock) {
  const std::string data = Lines(
      {"select SYSDATE,", "       TO_CHAR(SYSDATE,'Month')mes,", "       TO_NUMBER(TO_CHAR(SYSDATE,'dd'))dd,",
       "       TO_NUMBER(TO_CHAR(SYSDATE,'mm'))mm,", "       TO_NUMBER(TO_CHAR(SYSDATE,'yyyy'))yyyy,",
       "       TO_NUMBER(TO_CHAR(SYSDATE,'HH'))hh,", "       TO_NUMBER(TO_CHAR(SYSDATE,'MI'))mi,",
       "       TO_NUMBER(TO_CHAR(SYSDATE,'SS'))ss", "", " from DUAL"});
  // Each entry is name, OCI type code and size: 12 is a 7-byte date, 1 a character column and 2 a
  // 22-byte number.
  const std::vector<TDescribed> expected = {{"SYSDATE", 12, 7}, {"MES", 1, 9}, {"DD", 2, 22}, {"MM", 2, 22},
                                            {"YYYY", 2, 22},    {"HH", 2, 22}, {"MI", 2, 22}, {"SS", 2, 22}};
  EXPECT_EQ(Describe(FConexao, data), expected);
  const auto rows = Rows(FConexao, data);
  ASSERT_EQ(rows.size(), 1u);
  // The 'Month' format pads the name to nine characters; a name holding "ç" takes one byte more in
  // UTF-8.
  EXPECT_EQ(rows[0][1].size(), 9u + (rows[0][1].find("ç") != std::string::npos)); // padded to "Fevereiro"
  const int hour = std::stoi(rows[0][5]);
  // 'HH' is the 12-hour clock, so the hour runs from 1 to 12.
  EXPECT_TRUE(hour >= 1 && hour <= 12) << hour;

  // The main window's unit; a session without a unit row shows none.
  const std::string unidade =
      Lines({"select EU.SIGLA", "from   TALM_UNIDADES EU", "where  EU.CODUNIDADE = :CODUNIDADE"});
  EXPECT_EQ(Answer(FConexao, unidade, {IntParam("CODUNIDADE", 2)}), "CAMPUS CENTRO");
  // No unit row gives no rows, which Answer shows as an empty string.
  EXPECT_EQ(Answer(FConexao, unidade, {IntParam("CODUNIDADE", -1)}), "");
}

TEST_F(AppStatementsTest, TheLoginFindsTheUserTheAuthorisationTheUnitsAndTheCourses) {
  const auto login = [&](const char* matricula, const char* senha) {
    return Answer(FConexaoSenha, Usuario,
                  {TextParam("pNUMMATRICULA", matricula), TextParam("pSENHA", senha)});
  };
  // A NULL column shows as "<null>"; here it is PASSWORD.
  EXPECT_EQ(login("1001", AnaSenha), std::string("1001|Ana Demonstração|1001|") + AnaSenha + "|<null>|1");
  EXPECT_EQ(login("1001", NovaSenha), "");
  // The same digest under another registration number finds no row, so the user is matched by both
  // values together.
  EXPECT_EQ(login("1002", AnaSenha), "");

  const std::string autoriza = Lines(
      {"SELECT A.*", "FROM TALM_AUTAPLICACOES A,TALM_APLICACOES B", "WHERE A.CODAPLICACAO = B.CODAPLICACAO",
       "AND A.CODUSUARIO = :pCODUSUARIO", "AND UPPER(B.EXECUTAVEL) = UPPER(:pEXECUTAVEL) "});
  EXPECT_EQ(Describe(FConexaoSenha, autoriza), (std::vector<TDescribed>{{"CODAPLICACAO", 2, 22},
                                                                        {"CODUSUARIO", 2, 22},
                                                                        {"DTAUTORIZACAO", 12, 7},
                                                                        {"PARAMETRO", 2, 22},
                                                                        {"PERFIL", 1, 1}}));
  struct TCase {
    double Usuario;
    const char* Executavel;
    const char* Answer;
  };
  // UPPER on both sides makes the executable's name match whatever its case; an unknown executable
  // finds nothing.
  const TCase autorizacoes[] = {
      {1001, "QUADRIVIO.EXE", "7|1001|02/12/2010|<null>|A"},
      {1002, "quadrivio.exe", "7|1002|02/12/2010|<null>|D"},
      {1001, "OUTRO.EXE", ""},
  };
  for (const TCase& c : autorizacoes)
    EXPECT_EQ(Answer(FConexaoSenha, autoriza,
                     {FloatParam("pCODUSUARIO", c.Usuario), TextParam("pEXECUTAVEL", c.Executavel)}),
              c.Answer)
        << c.Usuario << " " << c.Executavel;

  EXPECT_EQ(Answer(FConexaoSenha,
                   Lines({"SELECT CODUNIDADE, SIGLA         ", "FROM TALM_UNIDADES", "ORDER BY CODUNIDADE"})),
            "1|REITORIA;2|CAMPUS CENTRO;3|CAMPUS NORTE");

  // Profile D: the courses of the departments the user heads or coordinates.
  const std::string cursos = Lines({"SELECT ZENA_CURSOS.CODCURSO", "FROM ZENA_CURSOS, ZENA_DEPARTAMENTOS",
                                    "WHERE ZENA_CURSOS.CODDEPARTAMENTO = ZENA_DEPARTAMENTOS.CODDEPARTAMENTO",
                                    "AND ((ZENA_DEPARTAMENTOS.CODCHEFE =:CODUSUARIO)",
                                    " OR  (ZENA_DEPARTAMENTOS.CODCOORDENADOR=:CODUSUARIO))"});
  // The query has no ORDER BY, so the rows are sorted here before comparing; the one named bind
  // serves both places where :CODUSUARIO appears.
  const auto courses = [&](sb4 user) {
    std::vector<std::vector<std::string>> rows;
    OCIStmt* stmt = Prepare(cursos);
    std::vector<TParam> params = {IntParam("CODUSUARIO", user)};
    BindParams(stmt, params);
    EXPECT_EQ(Execute(FConexaoSenha, stmt), OCI_SUCCESS) << ErrorText();
    FetchRows(stmt, rows);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  EXPECT_EQ(courses(1002), (std::vector<std::vector<std::string>>{{"3"}, {"7"}}));
  EXPECT_EQ(courses(1001), (std::vector<std::vector<std::string>>{{"7"}}));
  EXPECT_TRUE(courses(9).empty());
}

// The login's session commits the audit row and the new password at once, so
// the data module's session sees them; the data module's own work waits for
// its commit.
TEST_F(AppStatementsTest, TheAuditRowAndThePasswordAreCommittedByTheLoginsSession) {
  const auto uso = [](const char* maquina) {
    return std::vector<TParam>{IntParam("pCODUSUARIO", 1001), IntParam("pCODAPLICACAO", 7),
                               TextParam("pNOMEMAQUIMA", maquina)};
  };
  const std::string auditado =
      "select CODUSUARIO, CODAPLICACAO, TO_CHAR(DTINICIOUSO, 'DD/MM/YYYY HH24:MI:SS'), MAQUINA from "
      "TALM_AUDITUSOS";
  // No use is open yet, so the login finds no row.
  EXPECT_EQ(Senha(Usos, uso("PC-SALA12")), "");

  // A new use: the cached insert, applied.
  EXPECT_EQ(Senha(Lines({"INSERT INTO TALM_AUDITUSOS", "  (CODUSUARIO, CODAPLICACAO, DTINICIOUSO, MAQUINA)",
                         "VALUES", "  (:CODUSUARIO, :CODAPLICACAO, :DTINICIOUSO, :MAQUINA)"}),
                  {FloatParam("CODUSUARIO", 1001), FloatParam("CODAPLICACAO", 7),
                   DateParam("DTINICIOUSO", 2026, 12, 12), TextParam("MAQUINA", "PC-SALA12")}),
            "");
  // The data module's session sees the row only because Senha committed it; a date sent without
  // time reads 00:00:00.
  EXPECT_EQ(Answer(FConexao, auditado), "1001|7|12/12/2026 00:00:00|PC-SALA12");

  // A use left open: its row is taken again with the time of the new start.
  EXPECT_EQ(Senha(Usos, uso("PC-SALA12")), "1001|7|12/12/2026|PC-SALA12");
  // The row is found by its OLD_ values and takes the new start time.
  EXPECT_EQ(Senha(Lines({"UPDATE TALM_AUDITUSOS", "SET", "  CODUSUARIO = :CODUSUARIO,",
                         "  CODAPLICACAO = :CODAPLICACAO,", "  DTINICIOUSO = :DTINICIOUSO,",
                         "  MAQUINA = :MAQUINA", "WHERE", "  CODUSUARIO = :OLD_CODUSUARIO and",
                         "  CODAPLICACAO = :OLD_CODAPLICACAO and", "  MAQUINA = :OLD_MAQUINA"}),
                  {FloatParam("CODUSUARIO", 1001), FloatParam("CODAPLICACAO", 7),
                   DateParam("DTINICIOUSO", 2026, 12, 13, 8, 5, 9), TextParam("MAQUINA", "PC-SALA12"),
                   FloatParam("OLD_CODUSUARIO", 1001), FloatParam("OLD_CODAPLICACAO", 7),
                   TextParam("OLD_MAQUINA", "PC-SALA12")}),
            "");
  EXPECT_EQ(Answer(FConexao, auditado), "1001|7|13/12/2026 08:05:09|PC-SALA12");

  // The password change, and the lock statement a locking query would send.
  EXPECT_EQ(Senha(Lines({"UPDATE TALM_USUARIOS", "SET", "  SENHA = :SENHA,", "  PASSWORD = :PASSWORD",
                         "WHERE", "  CODUSUARIO = :OLD_CODUSUARIO"}),
                  {TextParam("SENHA", NovaSenha), TextParam("PASSWORD", "123456"),
                   FloatParam("OLD_CODUSUARIO", 1001)}),
            "");
  EXPECT_EQ(Answer(FConexao, "select SENHA, PASSWORD from TALM_USUARIOS where CODUSUARIO = 1001"),
            std::string(NovaSenha) + "|123456");
  const std::string lockUsuario =
      Lines({"SELECT * FROM TALM_USUARIOS", "WHERE", "  CODUSUARIO = :CODUSUARIO", "FOR UPDATE NOWAIT"});
  // This query takes the user's row lock in the data module's session and holds it until the
  // rollback below.
  EXPECT_EQ(Answer(FConexao, lockUsuario, {FloatParam("CODUSUARIO", 1001)}),
            std::string("1001|Ana Demonstração|1001|") + NovaSenha + "|123456");
  // The login's session meets that lock and fails at once because of NOWAIT.
  EXPECT_EQ(Senha(lockUsuario, {FloatParam("CODUSUARIO", 1001)}), "ORA-00054");
  Run(FConexao, "ROLLBACK");
  // After the rollback the login's session locks a row of its own.
  EXPECT_EQ(Senha(lockUsuario, {FloatParam("CODUSUARIO", 1002)}).substr(0, 5), "1002|");

  // The end of the use, from a session of its own that commits it.
  EXPECT_EQ(Senha(Lines({"DELETE FROM TALM_AUDITUSOS", "WHERE CODUSUARIO = :pCODUSUARIO",
                         "AND CODAPLICACAO = :pCODAPLICACAO", "AND MAQUINA = :pNOMEMAQUIMA   "}),
                  uso("PC-SALA12")),
            "");
  // The delete was committed by the login's session, so the data module's session sees the table
  // empty.
  EXPECT_EQ(Answer(FConexao, auditado), "");
}

TEST_F(AppStatementsTest, TheSectorWindowWritesSectorsAndPseudonymsInOneTransaction) {
  // The condition 0=1 makes the window start with no rows while the describe below still gives
  // every field.
  EXPECT_EQ(Answer(FConexao, SetoresInicial), "");
  const std::vector<TDescribed> fields = {
      {"CODSETOR", 2, 22},     {"IDENTSETOR", 1, 10},    {"DESCRICAO", 1, 70}, {"DATAINCLUSAO", 12, 7},
      {"DATAEXCLUSAO", 12, 7}, {"CODSETORSUBOR", 2, 22}, {"SITUACAO", 1, 7},   {"NIVEL", 1, 15},
      {"SALA", 1, 16},         {"RAMAL", 1, 16},         {"PERTENCE", 1, 3},   {"EMAIL", 1, 40},
      {"DENOMINACAO", 1, 70},  {"CODFUNCAO", 1, 5},      {"CODUNIDADE", 2, 22}};
  EXPECT_EQ(Describe(FConexao, SetoresInicial), fields);
  EXPECT_EQ(
      Answer(FConexao, Lines({"select * from talm_unidades ", "WHERE CODUNIDADE =1", "order by CODUNIDADE"})),
      "1|REITORIA");

  // A new sector without a key and two pseudonyms sent with 0 get keys of their own.
  ASSERT_EQ(Changed(FConexao, InsertSetor, Setor({}, "NOVO", "3.", "SIM")), 1) << ErrorText();
  const std::string novo = Answer(FConexao, "select CODSETOR from TALM_SETORES where IDENTSETOR = 'NOVO'");
  // On a fresh database the first generated sector key is 1001.
  EXPECT_EQ(novo, "1001");
  for (const char* nome : {"Primeiro", "Segundo"})
    ASSERT_EQ(Changed(FConexao, InsertPseudonimo,
                      {FloatParam("CODSETOR", 1001), FloatParam("CODSETORAPELIDO", 0),
                       TextParam("DESCRICAO", nome)}),
              1)
        << ErrorText();
  const auto keys =
      Rows(FConexao, "select CODSETORAPELIDO from talm_setorapelidos where CODSETOR = 1001 order by "
                     "DESCRICAO");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_NE(keys[0][0], keys[1][0]);
  // The generated keys are kept as numbers so they can be bound as floats below.
  const double primeiro = std::stod(keys[0][0]);
  const double segundo = std::stod(keys[1][0]);
  EXPECT_EQ(Answer(FConexao, Pseudonimos, {FloatParam("CODSETOR", 1001)}),
            "1001|" + keys[0][0] + "|Primeiro;1001|" + keys[1][0] + "|Segundo");
  // The login's session sees none of this before the commit.
  EXPECT_EQ(Answer(FConexaoSenha, Pseudonimos, {FloatParam("CODSETOR", 1001)}), "");

  // Edits by the old keys, a deleted pseudonym, then the commit.
  ASSERT_EQ(Changed(FConexao, UpdateSetor,
                    [] {
                      // Setor builds the new values; the old key that finds the row is appended
                      // last.
                      auto params = Setor(1001, "NOVO2", nullptr, "NAO");
                      params.push_back(FloatParam("OLD_CODSETOR", 1001));
                      return params;
                    }()),
            1)
      << ErrorText();
  ASSERT_EQ(Changed(FConexao, UpdatePseudonimo,
                    {FloatParam("CODSETOR", 1001), FloatParam("CODSETORAPELIDO", segundo),
                     TextParam("DESCRICAO", "Outro"), FloatParam("OLD_CODSETOR", 1001),
                     FloatParam("OLD_CODSETORAPELIDO", segundo)}),
            1);
  ASSERT_EQ(Changed(FConexao, DeletePseudonimo,
                    {FloatParam("CODSETOR", 1001), FloatParam("CODSETORAPELIDO", primeiro)}),
            1);
  // One commit publishes the sector edit, the pseudonym edit and the pseudonym delete together.
  Run(FConexao, "COMMIT");
  // NIVEL reads NULL because the update sent it as NULL.
  EXPECT_EQ(Answer(FConexaoSenha,
                   "select IDENTSETOR, NIVEL, PERTENCE, TO_CHAR(DATAINCLUSAO, 'YYYY-MM-DD') from "
                   "TALM_SETORES where CODSETOR = 1001"),
            "NOVO2|<null>|NAO|2026-12-13");
  // Only the edited pseudonym is left; the deleted one is gone.
  EXPECT_EQ(Answer(FConexaoSenha, Pseudonimos, {FloatParam("CODSETOR", 1001)}),
            "1001|" + keys[1][0] + "|Outro");

  // Work rolled back leaves nothing, pseudonyms included.
  ASSERT_EQ(Changed(FConexao, InsertSetor, Setor({}, "DESFEITO", "4.", "SIM")), 1);
  ASSERT_EQ(
      Changed(FConexao, InsertPseudonimo,
              {FloatParam("CODSETOR", 1002), FloatParam("CODSETORAPELIDO", 0), TextParam("DESCRICAO", "x")}),
      1);
  Run(FConexao, "ROLLBACK");
  // The rollback removed the sector and its pseudonym alike.
  EXPECT_EQ(Answer(FConexao, "select count(*) from TALM_SETORES where CODSETOR = 1002"), "0");
  EXPECT_EQ(Answer(FConexao, "select count(*) from TALM_SETORAPELIDOS where CODSETOR = 1002"), "0");

  // A pseudonym of a sector that was never posted is refused, not kept apart.
  EXPECT_EQ(
      Changed(FConexao, InsertPseudonimo,
              {FloatParam("CODSETOR", 0), FloatParam("CODSETORAPELIDO", 0), TextParam("DESCRICAO", "x")}),
      -1);
  // 2291 is the Oracle error for a missing parent key, since no sector 0 exists.
  EXPECT_EQ(ErrorCode(), 2291);
  // Clears the transaction after the failed insert.
  Run(FConexao, "ROLLBACK");

  // A sector the other session deleted: the update finds no row, which the
  // dataset reports as a failed update.
  EXPECT_EQ(Senha(DeleteSetor, {FloatParam("CODSETOR", 1001)}), "");
  // Deleting the sector also removed its remaining pseudonym.
  EXPECT_EQ(Answer(FConexao, "select count(*) from TALM_SETORAPELIDOS where CODSETOR = 1001"), "0");
  auto update = Setor(1001, "NOVO3", nullptr, "NAO");
  update.push_back(FloatParam("OLD_CODSETOR", 1001));
  // The update runs without error but changes no row, so Changed gives 0 rather than -1.
  EXPECT_EQ(Changed(FConexao, UpdateSetor, update), 0);
}

TEST_F(AppStatementsTest, TheSearchFindsSectorsOfTheUnit) {
  struct TCase {
    std::string Condition, Origin, Found; // the rows' IDENTSETOR, or the error
  };
  const TCase cases[] = {
      {"UPPER(IDENTSETOR) LIKE UPPER('a%')", "IDENTSETOR", "ABRIGO;ALMOX;ANTIGO"},
      {"IDENTSETOR LIKE 'a%'", "IDENTSETOR", ""},
      {"UPPER(IDENTSETOR) = UPPER('gab')", "IDENTSETOR", "GAB"},
      {"IDENTSETOR='GAB'", "IDENTSETOR", "GAB"},
      {"UPPER(DESCRICAO) LIKE UPPER('%')", "DESCRICAO", "ABRIGO;ALMOX;ANTIGO;DEN;GAB;PROEN;REIT"},
      {"UPPER(DESCRICAO) LIKE UPPER('pró%')", "DESCRICAO", "PROEN"},
      {"DATAINCLUSAO = '10/05/1999'", "DATAINCLUSAO", "ALMOX"},
      {"CODSETOR = 6", "CODSETOR", "ALMOX"},
      // Another unit's sector is not found.
      {"IDENTSETOR='BIBC'", "IDENTSETOR", ""},
      // An apostrophe breaks the statement: the search reports an invalid value.
      {"IDENTSETOR='D'AVILA'", "IDENTSETOR", "ORA-01756"},
  };
  for (const TCase& c : cases) {
    const std::string sql = Pesquisa(c.Condition, c.Origin);
    // A Found starting with "ORA-" marks a case where the statement fails; Answer gives the error
    // code in place of rows.
    if (c.Found.rfind("ORA-", 0) == 0) {
      EXPECT_EQ(Answer(FConexao, sql), c.Found) << c.Condition;
      continue;
    }
    std::string found;
    // Column 1 of select * is IDENTSETOR, as the sector window's described fields show.
    for (const auto& row : Rows(FConexao, sql))
      found += (found.empty() ? "" : ";") + row[1];
    EXPECT_EQ(found, c.Found) << c.Condition;
  }
}

// The dataset's refresh adds the key condition to the query's statement,
// before its ORDER BY and before the trailing comment lines; a lock appends
// FOR UPDATE NOWAIT to it.
TEST_F(AppStatementsTest, RefreshAndLockStatementsAreTheQueryWithTheKeyCondition) {
  const std::vector<TParam> key = {FloatParam("CODSETOR", 2)};
  // The key condition is joined with " and", a lone CR and two spaces onto the WHERE line's text,
  // so the comment lines after it do not swallow it.
  const std::string refreshStart = Lines(
      {"select *", "from TALM_SETORES", "where 0=1 and\r  CODSETOR = :CODSETOR",
       "-- where codsetor = (select MAX(codsetor) codsetor from talm_setores)", "--order by descricao"});
  EXPECT_EQ(Answer(FConexao, refreshStart, key), "");
  const std::string refreshSearch =
      Lines({"SELECT ", "*", "  FROM TALM_SETORES", " WHERE ", "CODUNIDADE=1 AND ",
             "UPPER(IDENTSETOR) LIKE UPPER('g%') and\r  CODSETOR = :CODSETOR", " ORDER BY IDENTSETOR"});
  const std::string gabinete = Answer(FConexao, refreshSearch, key);
  // Only the sector with key 2 matches both the search and the key.
  EXPECT_EQ(gabinete.substr(0, 6), "2|GAB|");
  // Key 6 does not match the search's condition, so its refresh finds nothing.
  EXPECT_EQ(Answer(FConexao, refreshSearch, {FloatParam("CODSETOR", 6)}), "");

  // The query's own lock statement, and a refresh statement made into one.
  EXPECT_EQ(Answer(FConexao, LockSetor, key), gabinete);
  EXPECT_EQ(Answer(FConexaoSenha, LockSetor, key), "ORA-00054");
  // A refresh statement made into a lock meets the same lock in the other session.
  EXPECT_EQ(Answer(FConexaoSenha, refreshSearch + "\rFOR UPDATE NOWAIT", key), "ORA-00054");
  Run(FConexao, "ROLLBACK");
  // After the rollback released the lock, the other session's lock succeeds and reads the same
  // row.
  EXPECT_EQ(Answer(FConexaoSenha, refreshSearch + "\rFOR UPDATE NOWAIT", key), gabinete);
  // Releases that session's lock again.
  Run(FConexaoSenha, "ROLLBACK");

  // The other queries' refresh statements: the text trimmed, then the keys.
  const auto trimmed = [](std::string text) {
    // Drops trailing spaces and line breaks; Usos, for example, loses the spaces and "\n" after
    // its last bind name.
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
  };
  // Adds the audit row the Usos refresh below must find; Senha commits it.
  Senha(Lines({"INSERT INTO TALM_AUDITUSOS", "  (CODUSUARIO, CODAPLICACAO, DTINICIOUSO, MAQUINA)", "VALUES",
               "  (:CODUSUARIO, :CODAPLICACAO, :DTINICIOUSO, :MAQUINA)"}),
        {FloatParam("CODUSUARIO", 1001), FloatParam("CODAPLICACAO", 7),
         DateParam("DTINICIOUSO", 2026, 12, 12), TextParam("MAQUINA", "PC-SALA12")});
  // The pseudonym's key came from the schema's data through the trigger, so it is read rather than
  // assumed.
  const std::string gr =
      Value(FConexao, "select CODSETORAPELIDO from TALM_SETORAPELIDOS where DESCRICAO = 'GR'");
  struct TCase {
    std::string Sql;
    std::vector<TParam> Params;
    std::string Found;
  };
  const TCase refreshes[] = {
      {trimmed(Usuario) + " and\r  CODUSUARIO = :CODUSUARIO",
       {TextParam("pNUMMATRICULA", "1001"), TextParam("pSENHA", AnaSenha), FloatParam("CODUSUARIO", 1001)},
       std::string("1001|Ana Demonstração|1001|") + AnaSenha + "|<null>|1"},
      {trimmed(Usos) +
           " and\r  CODUSUARIO = :CODUSUARIO and\r  CODAPLICACAO = :CODAPLICACAO and\r  MAQUINA = :MAQUINA",
       {IntParam("pCODUSUARIO", 1001), IntParam("pCODAPLICACAO", 7), TextParam("pNOMEMAQUIMA", "PC-SALA12"),
        FloatParam("CODUSUARIO", 1001), FloatParam("CODAPLICACAO", 7), TextParam("MAQUINA", "PC-SALA12")},
       "1001|7|12/12/2026|PC-SALA12"},
      {trimmed(Pseudonimos) + " and\r  CODSETOR = :CODSETOR and\r  CODSETORAPELIDO = :CODSETORAPELIDO",
       {FloatParam("CODSETOR", 2), FloatParam("CODSETORAPELIDO", std::stod(gr))},
       "2|" + gr + "|GR"},
  };
  for (const TCase& c : refreshes)
    EXPECT_EQ(Answer(FConexao, c.Sql, c.Params), c.Found) << c.Sql;

  // The pseudonyms' lock statement.
  const std::string lockPseudonimo =
      Lines({"SELECT * FROM talm_setorapelidos", "WHERE", "  CODSETOR = :CODSETOR and",
             "  CODSETORAPELIDO = :CODSETORAPELIDO", "FOR UPDATE NOWAIT"});
  const std::vector<TParam> pseudonimo = {FloatParam("CODSETOR", 2),
                                          FloatParam("CODSETORAPELIDO", std::stod(gr))};
  // The data module's session takes the pseudonym's lock; the other session meets it and the
  // rollback releases it.
  EXPECT_EQ(Answer(FConexao, lockPseudonimo, pseudonimo), "2|" + gr + "|GR");
  EXPECT_EQ(Answer(FConexaoSenha, lockPseudonimo, pseudonimo), "ORA-00054");
  Run(FConexao, "ROLLBACK");
}

// The record count: the statement with Count(*) as its select list, or the
// whole statement counted as an inline view.
TEST_F(AppStatementsTest, RecordCountsCountTheStatementsRows) {
  struct TCase {
    std::string Sql;
    std::vector<TParam> Params;
    const char* Count;
  };
  const std::vector<TCase> cases = {
      {Lines({"select EU.SIGLA", "from   TALM_UNIDADES EU", "where  EU.CODUNIDADE = :CODUNIDADE"}),
       {IntParam("CODUNIDADE", 1)},
       "1"},
      {Lines({"SELECT CODUNIDADE, SIGLA         ", "FROM TALM_UNIDADES"}), {}, "3"},
      {SetoresInicial, {}, "0"},
      {Lines({"SELECT ", "*", "  FROM TALM_SETORES", " WHERE ", "CODUNIDADE=1 AND ",
              "UPPER(IDENTSETOR) LIKE UPPER('a%')"}),
       {},
       "3"},
      {Pseudonimos, {FloatParam("CODSETOR", 2)}, "2"},
      {Lines({"SELECT count(*) QTD", "FROM VORB_VW_LOTACOESATUAIS", "WHERE CODSETOR = :CODSETOR"}),
       {IntParam("CODSETOR", 6)},
       "1"},
      {Lines({"select distinct CODUNIDADE", "from TALM_SETORES"}), {}, "3"},
      {Lines({"select CODUNIDADE, count(*)", "from TALM_SETORES", "group by CODUNIDADE"}), {}, "3"},
      {Lines({"select IDENTSETOR from TALM_SETORES where CODUNIDADE = 2", "UNION",
              "select SIGLA from TALM_UNIDADES"}),
       {},
       "5"},
  };
  // Every statement is counted as an inline view, so DISTINCT, GROUP BY and UNION count the rows
  // they return.
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FConexao, "SELECT Count(*) FROM (" + c.Sql + ")", c.Params), c.Count) << c.Sql;
  // The other form: the window's statement with Count(*) in place of its select list, comment
  // lines kept.
  EXPECT_EQ(Answer(FConexao, Lines({"select Count(*)", "from TALM_SETORES", "where 0=1",
                                    "-- where codsetor = (select MAX(codsetor) codsetor from talm_setores)",
                                    "--order by descricao"})),
            "0");
  // The closing parenthesis must not land in a trailing comment; any line
  // end, a lone CR too, ends the comment.
  std::string unclosed = SetoresInicial;
  // Dropping the final line break leaves the text ending inside the last comment, so a parenthesis
  // appended right after it is part of the comment and the statement lacks its right parenthesis.
  unclosed.pop_back();
  EXPECT_EQ(Answer(FConexao, "SELECT Count(*) FROM (" + unclosed + ")"), "ORA-00907");
  // A lone CR ends the comment just as CR LF does.
  EXPECT_EQ(Answer(FConexao, "SELECT Count(*) FROM (" + unclosed + "\r)"), "0");
  EXPECT_EQ(Answer(FConexao, "SELECT Count(*) FROM (" + unclosed + "\r\n)"), "0");
}

// What the sector window counts before it lets a sector be inactivated.
TEST_F(AppStatementsTest, TheInactivationGuardCountsStaffAndAssets) {
  const std::string locacoes =
      Lines({"SELECT count(*) QTD", "FROM VORB_VW_LOTACOESATUAIS", "WHERE CODSETOR = :CODSETOR"});
  const std::string bens =
      Lines({"SELECT count(*) QTD", "FROM QUIL_VW_ULTIMO_SETOR", "WHERE CODSETOR = :CODSETOR"});
  // The count is described as a 22-byte number.
  EXPECT_EQ(Describe(FConexao, locacoes), (std::vector<TDescribed>{{"QTD", 2, 22}}));
  struct TCase {
    sb4 Setor;
    const char* Staff;
    const char* Assets;
  };
  // The Almoxarifado's ended assignment does not count; the asset that left
  // the Abrigo counts where it went.
  const TCase cases[] = {{1, "1", "0"}, {2, "0", "1"}, {6, "1", "2"}, {7, "0", "0"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(Answer(FConexao, locacoes, {IntParam("CODSETOR", c.Setor)}), c.Staff) << c.Setor;
    EXPECT_EQ(Answer(FConexao, bens, {IntParam("CODSETOR", c.Setor)}), c.Assets) << c.Setor;
  }
}

// The dataset's field-origin and default-value queries over the login's two
// tables and over the sectors.
TEST_F(AppStatementsTest, TheDictionaryGivesOriginsAndDefaultsOfTheApplicationsTables) {
  // Lines are separated by lone CRs; the UNION of two tables' columns is ordered by table, then by
  // column position.
  const std::string origins =
      "SELECT table_name,column_name,table_id FROM (\r"
      "SELECT table_name,column_name,1 table_id,column_id FROM all_tab_columns WHERE owner = :OWNER1 and "
      "table_name = :TABLE1\rUNION (\r"
      "SELECT table_name,column_name,2 table_id,column_id FROM all_tab_columns WHERE owner = :OWNER2 and "
      "table_name = :TABLE2\r)\r)\rORDER BY table_id,column_id";
  EXPECT_EQ(Answer(FConexaoSenha, origins,
                   {TextParam("OWNER1", "PRODUCAO"), TextParam("TABLE1", "TALM_USUARIOS"),
                    TextParam("OWNER2", "PRODUCAO"), TextParam("TABLE2", "TALM_SERVIDORES")}),
            "TALM_USUARIOS|CODUSUARIO|1;TALM_USUARIOS|NOME|1;TALM_USUARIOS|NUMMATRIC|1;TALM_USUARIOS|SENHA|1;"
            "TALM_USUARIOS|PASSWORD|1;TALM_SERVIDORES|CODSERVIDOR|2;TALM_SERVIDORES|CODUNIDADE|2");
  const std::string defaults = Answer(
      FConexao,
      "SELECT column_name,data_default FROM all_tab_columns WHERE owner = :OWNER1 and table_name = :TABLE1",
      {TextParam("OWNER1", "PRODUCAO"), TextParam("TABLE1", "TALM_SETORES")});
  // Surrounded by ";", the match is neither the first nor the last row, and the default shows in
  // quotes as the column's definition gives it.
  EXPECT_NE(defaults.find(";SITUACAO|'ATIVO';"), std::string::npos) << defaults;
}

// The chart's view, which the sector window's chart button opens.
TEST_F(AppStatementsTest, TheChartViewShowsTheSectorsOfTheChart) {
  const std::string organograma =
      Lines({"select CODSETOR, IDENTSETOR, DESCRICAO2,", "          DATAINCLUSAO, DATAEXCLUSAO,",
             "          SITUACAO,PERTENCE,", "          NIVEL,RAMAL,SALA,EMAIL", "  from TALM_VW_SETORES",
             " where PERTENCE = 'SIM'", "order by NIVEL "});
  // DESCRICAO2 is an expression of the view, 93 characters wide.
  const std::vector<TDescribed> fields = {
      {"CODSETOR", 2, 22},     {"IDENTSETOR", 1, 10}, {"DESCRICAO2", 1, 93}, {"DATAINCLUSAO", 12, 7},
      {"DATAEXCLUSAO", 12, 7}, {"SITUACAO", 1, 7},    {"PERTENCE", 1, 3},    {"NIVEL", 1, 15},
      {"RAMAL", 1, 16},        {"SALA", 1, 16},       {"EMAIL", 1, 40}};
  EXPECT_EQ(Describe(FConexao, organograma), fields);
  std::string chart;
  // Column 7 is NIVEL and column 2 is DESCRICAO2, so each chart entry reads as the level followed
  // by the description with its unit in parentheses.
  for (const auto& row : Rows(FConexao, organograma))
    chart += (chart.empty() ? "" : ";") + row[7] + " " + row[2];
  EXPECT_EQ(chart,
            "1. Reitoria (REITORIA);1.1. Gabinete da Reitoria (REITORIA);1.2. Pró-Reitoria de Ensino "
            "(REITORIA);1.2.1. Departamento de Ensino (REITORIA);2. Direção Geral do Campus Centro (CAMPUS "
            "CENTRO)");
}
