// The application's statements end to end: the queries of the data module,
// the login and the sector window, as their components hold them, on a fresh
// database made from the schema script and the two sessions the program
// keeps: Conexao, whose work waits for its commit, and the login's
// ConexaoSenha, which commits every statement.

#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "framework/base/DateTime.h"
#include "framework/data/DataSource.h"
#include "tests/oracle/OraSessionFixture.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using TLines = std::initializer_list<const char*>;

// The demo user's password, and a new one, as MD5 digests in lower-case
// hexadecimal.
const char* const AnaSenha = "3c75b8481924b03bed89223838c4df2f";  // "talmora1"
const char* const NovaSenha = "e10adc3949ba59abbe56e057f20f883e"; // "123456"

const TLines SetoresInicial = {"select *", "from TALM_SETORES", "where 0=1",
                               "-- where codsetor = (select MAX(codsetor) codsetor from talm_setores)",
                               "--order by descricao"};

// The search window's statement over the sector window's table, for the unit
// of the session.
std::vector<std::string> Pesquisa(const std::string& condition, const std::string& origin) {
  return {
      "SELECT ", "*", "  FROM TALM_SETORES", " WHERE ", "CODUNIDADE=1 AND ", condition, " ORDER BY " + origin,
  };
}

template <typename Lines> void SetLines(TStrings& list, const Lines& lines) {
  list.Clear();
  for (const auto& line : lines)
    list.Add(line);
}

void SetLines(TStrings& list, TLines lines) {
  SetLines<TLines>(list, lines);
}

} // namespace

class AppEndToEndTest : public OraSessionTest {
protected:
  void SetUp() override {
    OraSessionTest::SetUp();
    FDatabase = (FFolder / "quadrivio.db").string();
    ASSERT_EQ(Admin("create " + FDatabase + " " + QUADRIVIO_SCHEMA), 0);
    ASSERT_EQ(Admin("adduser " + FDatabase + " producao tucanos48"), 0);
    Conexao = &ProgramSession(false);
    ConexaoSenha = &ProgramSession(true);
  }

  void TearDown() override {
    FQueries.clear();
    OraSessionTest::TearDown();
  }

  // The first session made is the default one, which queries without a
  // session of their own use.
  TOraSession& ProgramSession(bool autoCommit) {
    TOraSession& session = NewSession();
    session.SetUsername("producao");
    session.SetPassword("tucanos48");
    session.SetAutoCommit(autoCommit);
    session.Connect();
    return session;
  }

  // A query of the session (none: the default session) with its text; the
  // fixture frees it before the sessions.
  TOraQuery& Query(TOraSession* session, TLines text) {
    FQueries.push_back(std::make_unique<TOraQuery>(nullptr));
    TOraQuery& query = *FQueries.back();
    if (session != nullptr) query.SetSession(session);
    SetLines(query.SQL(), text);
    return query;
  }

  // The sector window's query with its write statements, closed.
  TOraQuery& Setores() {
    TOraQuery& query = Query(Conexao, SetoresInicial);
    SetLines(
        query.SQLInsert(),
        {"INSERT INTO TALM_SETORES",
         "  (CODSETOR, IDENTSETOR, DESCRICAO, DATAINCLUSAO, DATAEXCLUSAO, CODSETORSUBOR, SITUACAO, NIVEL, "
         "SALA, RAMAL, PERTENCE, EMAIL, DENOMINACAO, CODFUNCAO, CODUNIDADE)",
         "VALUES",
         "  (:CODSETOR, :IDENTSETOR, :DESCRICAO, :DATAINCLUSAO, :DATAEXCLUSAO, :CODSETORSUBOR, :SITUACAO, "
         ":NIVEL, :SALA, :RAMAL, :PERTENCE, :EMAIL, :DENOMINACAO, :CODFUNCAO, :CODUNIDADE)"});
    SetLines(query.SQLUpdate(),
             {"UPDATE TALM_SETORES", "SET", "  CODSETOR = :CODSETOR,", "  IDENTSETOR = :IDENTSETOR,",
              "  DESCRICAO = :DESCRICAO,", "  DATAINCLUSAO = :DATAINCLUSAO,",
              "  DATAEXCLUSAO = :DATAEXCLUSAO,", "  CODSETORSUBOR = :CODSETORSUBOR,",
              "  SITUACAO = :SITUACAO,", "  NIVEL = :NIVEL,", "  SALA = :SALA,", "  RAMAL = :RAMAL,",
              "  PERTENCE = :PERTENCE,", "  EMAIL = :EMAIL,", "  DENOMINACAO = :DENOMINACAO,",
              "  CODFUNCAO = :CODFUNCAO,", "  CODUNIDADE = :CODUNIDADE", "WHERE",
              "  CODSETOR = :OLD_CODSETOR"});
    SetLines(query.SQLDelete(), {"DELETE FROM TALM_SETORES", "WHERE", "  CODSETOR = :CODSETOR"});
    SetLines(query.SQLLock(),
             {"SELECT * FROM TALM_SETORES", "WHERE", "  CODSETOR = :CODSETOR", "FOR UPDATE NOWAIT"});
    SetLines(query.SQLRefresh(), {"WHERE", "  CODSETOR = :CODSETOR"});
    return query;
  }

  // The login's query of the user by registration and password digest, with
  // the statements of the password change.
  TOraQuery& Usuario() {
    TOraQuery& usuario = Query(
        ConexaoSenha, {"SELECT  A.CODUSUARIO,", "        A.NOME,", "        A.NUMMATRIC,", "        A.SENHA,",
                       "        A.PASSWORD,", "        B.CODUNIDADE",
                       "FROM    TALM_USUARIOS A, TALM_SERVIDORES B", "WHERE   A.CODUSUARIO = B.CODSERVIDOR",
                       "AND A.NUMMATRIC = :pNUMMATRICULA", "AND A.SENHA = :pSENHA"});
    SetLines(usuario.SQLUpdate(), {"UPDATE TALM_USUARIOS", "SET", "  SENHA = :SENHA,",
                                   "  PASSWORD = :PASSWORD", "WHERE", "  CODUSUARIO = :OLD_CODUSUARIO"});
    SetLines(usuario.SQLLock(),
             {"SELECT * FROM TALM_USUARIOS", "WHERE", "  CODUSUARIO = :CODUSUARIO", "FOR UPDATE NOWAIT"});
    SetLines(usuario.SQLRefresh(), {"WHERE", "  CODUSUARIO = :CODUSUARIO"});
    return usuario;
  }

  static void LookUpUser(TOraQuery& usuario, const char* matricula, const char* senha) {
    usuario.Close();
    usuario.ParamByName("pNUMMATRICULA")->SetAsString(matricula);
    usuario.ParamByName("pSENHA")->SetAsString(senha);
    usuario.Open();
  }

  // The pseudonyms of the sector current in the master's dataset.
  TOraQuery& Pseudonimos(TDataSource& master) {
    TOraQuery& query = Query(Conexao, {"select * from talm_setorapelidos", " where codsetor = :CODSETOR"});
    query.SetDataSource(&master);
    SetLines(query.SQLInsert(), {"INSERT INTO talm_setorapelidos", "  (CODSETOR, CODSETORAPELIDO, DESCRICAO)",
                                 "VALUES", "  (:CODSETOR, :CODSETORAPELIDO, :DESCRICAO)"});
    SetLines(query.SQLUpdate(),
             {"UPDATE talm_setorapelidos", "SET", "  CODSETOR = :CODSETOR,",
              "  CODSETORAPELIDO = :CODSETORAPELIDO,", "  DESCRICAO = :DESCRICAO", "WHERE",
              "  CODSETOR = :OLD_CODSETOR and", "  CODSETORAPELIDO = :OLD_CODSETORAPELIDO"});
    SetLines(query.SQLDelete(), {"DELETE FROM talm_setorapelidos", "WHERE", "  CODSETOR = :CODSETOR and",
                                 "  CODSETORAPELIDO = :CODSETORAPELIDO"});
    SetLines(query.SQLLock(), {"SELECT * FROM talm_setorapelidos", "WHERE", "  CODSETOR = :CODSETOR and",
                               "  CODSETORAPELIDO = :CODSETORAPELIDO", "FOR UPDATE NOWAIT"});
    SetLines(query.SQLRefresh(),
             {"WHERE", "  CODSETOR = :CODSETOR and", "  CODSETORAPELIDO = :CODSETORAPELIDO"});
    return query;
  }

  // The sector window's search, as the search window rewrites the query.
  static void Search(TOraQuery& query, const std::string& condition, const std::string& origin) {
    query.Close();
    SetLines(query.SQL(), Pesquisa(condition, origin));
    query.Open();
  }

  // A new sector as the sector window fills it. The key is the database's:
  // the program's persistent field lets it go null.
  static void FillSetor(TOraQuery& query, const char* ident) {
    query.FieldByName("CODSETOR")->SetAssignedByServer(true);
    query.FieldByName("IDENTSETOR")->SetAsString(ident);
    query.FieldByName("DESCRICAO")->SetAsString(std::string("Setor ") + ident);
    query.FieldByName("DATAINCLUSAO")->SetAsDateTime(EncodeDate(2026, 12, 13));
    query.FieldByName("SITUACAO")->SetAsString("ATIVO");
    query.FieldByName("NIVEL")->SetAsString("3.");
    query.FieldByName("SALA")->SetAsString("B12");
    query.FieldByName("PERTENCE")->SetAsString("SIM");
    query.FieldByName("CODFUNCAO")->SetAsString("FG1");
    query.FieldByName("CODUNIDADE")->SetAsFloat(1);
  }

  static void AddPseudonimo(TOraQuery& pseudonimos, double setor, const char* nome) {
    pseudonimos.Append();
    pseudonimos.FieldByName("CODSETOR")->SetAsFloat(setor);
    pseudonimos.FieldByName("CODSETORAPELIDO")->SetAsFloat(0);
    pseudonimos.FieldByName("DESCRICAO")->SetAsString(nome);
    pseudonimos.Post();
  }

  // One value a session sees: column and the rest of a query after FROM.
  static std::string Value(TOraSession& session, const std::string& column, const std::string& from) {
    return session.ExecSQL("begin SELECT " + column + " INTO :Result FROM " + from + "; end;").AsString();
  }
  static int Count(TOraSession& session, const std::string& from) {
    return std::stoi(Value(session, "COUNT(*)", from));
  }

  // A sector's inclusion date as the query's row holds it, to the
  // millisecond, and as Conexao reads it from the server.
  static std::string Inclusao(TOraQuery& setores) {
    return FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", setores.FieldByName("DATAINCLUSAO")->AsDateTime());
  }
  std::string ServerInclusao(int setor) {
    return Value(*Conexao, "TO_CHAR(DATAINCLUSAO, 'DD/MM/YYYY HH24:MI:SS')",
                 "TALM_SETORES WHERE CODSETOR = " + std::to_string(setor));
  }

  // A field's type and, for a string, its size, as a persistent field of the
  // program declares them.
  struct TFieldCase {
    const char* Name;
    TFieldType Type;
    int Size;
  };
  template <std::size_t N> static void ExpectFields(TOraQuery& query, const TFieldCase (&cases)[N]) {
    for (const TFieldCase& c : cases) {
      TField* field = query.FindField(c.Name);
      ASSERT_NE(field, nullptr) << c.Name;
      EXPECT_EQ(field->DataType(), c.Type) << c.Name;
      if (c.Size != 0) {
        EXPECT_EQ(field->Size(), c.Size) << c.Name;
      }
    }
  }

  // A column of every row of an open query, joined with ";".
  static std::string Column(TOraQuery& query, const char* name) {
    std::string text;
    for (query.First(); !query.Eof(); query.Next())
      text += (text.empty() ? "" : ";") + query.FieldByName(name)->AsString();
    return text;
  }

  // The line of a text that holds the part.
  static std::string LineOf(const std::string& text, const std::string& part) {
    const std::size_t at = text.find(part);
    if (at == std::string::npos) return {};
    const std::size_t lineBreak = text.find_last_of("\r\n", at);
    const std::size_t begin = lineBreak == std::string::npos ? 0 : lineBreak + 1;
    return text.substr(begin, text.find_first_of("\r\n", at) - begin);
  }

  TOraSession* Conexao = nullptr;
  TOraSession* ConexaoSenha = nullptr;

private:
  std::vector<std::unique_ptr<TOraQuery>> FQueries;
};

// The data module's clock and unit, the login's user, authorisation, units and
// courses, and the sector window's counts, each with the field types the
// program's persistent fields declare.
TEST_F(AppEndToEndTest, TheReadingQueriesOpenWithTheProgramsFields) {
  TOraQuery& data = Query(
      Conexao,
      {"select SYSDATE,", "       TO_CHAR(SYSDATE,'Month')mes,", "       TO_NUMBER(TO_CHAR(SYSDATE,'dd'))dd,",
       "       TO_NUMBER(TO_CHAR(SYSDATE,'mm'))mm,", "       TO_NUMBER(TO_CHAR(SYSDATE,'yyyy'))yyyy,",
       "       TO_NUMBER(TO_CHAR(SYSDATE,'HH'))hh,", "       TO_NUMBER(TO_CHAR(SYSDATE,'MI'))mi,",
       "       TO_NUMBER(TO_CHAR(SYSDATE,'SS'))ss", "", " from DUAL"});
  data.Open();
  ASSERT_EQ(data.RecordCount(), 1);
  const TFieldCase dataFields[] = {{"SYSDATE", ftDateTime, 0}, {"MES", ftString, 9}, {"DD", ftFloat, 0},
                                   {"MM", ftFloat, 0},         {"YYYY", ftFloat, 0}, {"HH", ftFloat, 0},
                                   {"MI", ftFloat, 0},         {"SS", ftFloat, 0}};
  ExpectFields(data, dataFields);
  int year = 0, month = 0, day = 0;
  DecodeDate(data.FieldByName("SYSDATE")->AsDateTime(), year, month, day);
  EXPECT_EQ(data.FieldByName("DD")->AsFloat(), day);
  EXPECT_EQ(data.FieldByName("MM")->AsFloat(), month);
  EXPECT_EQ(data.FieldByName("YYYY")->AsFloat(), year);
  const double hour = data.FieldByName("HH")->AsFloat();
  EXPECT_TRUE(hour >= 1 && hour <= 12) << hour;

  // The main window's unit, through the default session; no unit row, no text.
  TOraQuery& unidade =
      Query(nullptr, {"select EU.SIGLA", "from   TALM_UNIDADES EU", "where  EU.CODUNIDADE = :CODUNIDADE"});
  for (const auto& [codigo, sigla] : {std::pair{2, "CAMPUS CENTRO"}, std::pair{-1, ""}}) {
    unidade.Close();
    unidade.ParamByName("CODUNIDADE")->SetAsInteger(codigo);
    unidade.Open();
    EXPECT_EQ(unidade.FieldByName("SIGLA")->AsString(), sigla) << codigo;
  }

  // The login: the user by registration and password digest, then the
  // authorisation by the executable's name in any case.
  TOraQuery& usuario = Usuario();
  usuario.Open();
  EXPECT_TRUE(usuario.IsEmpty());
  LookUpUser(usuario, "1001", NovaSenha);
  EXPECT_TRUE(usuario.IsEmpty());
  LookUpUser(usuario, "1001", AnaSenha);
  ASSERT_EQ(usuario.RecordCount(), 1);
  EXPECT_EQ(usuario.FieldByName("NOME")->AsString(), "Ana Demonstração");
  EXPECT_EQ(usuario.FieldByName("CODUNIDADE")->AsFloat(), 1);

  TOraQuery& autoriza =
      Query(ConexaoSenha, {"SELECT A.*", "FROM TALM_AUTAPLICACOES A,TALM_APLICACOES B",
                           "WHERE A.CODAPLICACAO = B.CODAPLICACAO", "AND A.CODUSUARIO = :pCODUSUARIO",
                           "AND UPPER(B.EXECUTAVEL) = UPPER(:pEXECUTAVEL) "});
  const TFieldCase autorizaFields[] = {{"CODAPLICACAO", ftFloat, 0},
                                       {"CODUSUARIO", ftFloat, 0},
                                       {"DTAUTORIZACAO", ftDateTime, 0},
                                       {"PARAMETRO", ftFloat, 0},
                                       {"PERFIL", ftString, 1}};
  struct TAutorizaCase {
    const char* Executavel;
    const char* Perfil; // empty: not authorised
  };
  for (const TAutorizaCase& c : {TAutorizaCase{"QUADRIVIO.EXE", "A"}, TAutorizaCase{"quadrivio.exe", "A"},
                                 TAutorizaCase{"OUTRO.EXE", ""}}) {
    autoriza.Close();
    autoriza.ParamByName("pCODUSUARIO")->SetAsFloat(usuario.FieldByName("CODUSUARIO")->AsFloat());
    autoriza.ParamByName("pEXECUTAVEL")->SetAsString(c.Executavel);
    autoriza.Open();
    EXPECT_EQ(Column(autoriza, "PERFIL"), c.Perfil) << c.Executavel;
  }
  ExpectFields(autoriza, autorizaFields);

  TOraQuery& unidades =
      Query(ConexaoSenha, {"SELECT CODUNIDADE, SIGLA         ", "FROM TALM_UNIDADES", "ORDER BY CODUNIDADE"});
  unidades.Open();
  EXPECT_EQ(Column(unidades, "SIGLA"), "REITORIA;CAMPUS CENTRO;CAMPUS NORTE");
  ASSERT_TRUE(unidades.Locate("CODUNIDADE", Variant(2.0), {}));
  EXPECT_EQ(unidades.FieldByName("SIGLA")->AsString(), "CAMPUS CENTRO");

  // Profile D: the courses of the departments the user heads or coordinates.
  TOraQuery& cursos =
      Query(ConexaoSenha, {"SELECT ZENA_CURSOS.CODCURSO", "FROM ZENA_CURSOS, ZENA_DEPARTAMENTOS",
                           "WHERE ZENA_CURSOS.CODDEPARTAMENTO = ZENA_DEPARTAMENTOS.CODDEPARTAMENTO",
                           "AND ((ZENA_DEPARTAMENTOS.CODCHEFE =:CODUSUARIO)",
                           " OR  (ZENA_DEPARTAMENTOS.CODCOORDENADOR=:CODUSUARIO))"});
  for (const auto& [codigo, found] : {std::pair{1002, "3;7"}, std::pair{1001, "7"}, std::pair{9, ""}}) {
    cursos.Close();
    cursos.ParamByName("CODUSUARIO")->SetAsInteger(codigo);
    cursos.Open();
    EXPECT_EQ(Column(cursos, "CODCURSO"), found) << codigo;
  }

  // What the sector window counts before it lets a sector be inactivated.
  TOraQuery& locacoes =
      Query(Conexao, {"SELECT count(*) QTD", "FROM VORB_VW_LOTACOESATUAIS", "WHERE CODSETOR = :CODSETOR"});
  TOraQuery& bens =
      Query(Conexao, {"SELECT count(*) QTD", "FROM QUIL_VW_ULTIMO_SETOR", "WHERE CODSETOR = :CODSETOR"});
  struct TCountCase {
    int Setor;
    double Staff, Assets;
  };
  for (const TCountCase& c : {TCountCase{1, 1, 0}, TCountCase{6, 1, 2}, TCountCase{7, 0, 0}}) {
    for (TOraQuery* count : {&locacoes, &bens}) {
      count->Close();
      count->ParamByName("CODSETOR")->SetAsInteger(c.Setor);
      count->Open();
      EXPECT_EQ(count->FieldByName("QTD")->DataType(), ftFloat);
    }
    EXPECT_EQ(locacoes.FieldByName("QTD")->AsFloat(), c.Staff) << c.Setor;
    EXPECT_EQ(bens.FieldByName("QTD")->AsFloat(), c.Assets) << c.Setor;
  }
}

// The login's session applies the audit row and the new password from its
// cached updates and commits them at once, so the data module's session sees
// them; the end of the use deletes the row from a session of its own.
TEST_F(AppEndToEndTest, TheLoginsCachedUpdatesReachTheOtherSession) {
  TOraQuery& usos =
      Query(ConexaoSenha, {"select * from TALM_AUDITUSOS", "where CODUSUARIO = :pCODUSUARIO",
                           "and CODAPLICACAO = :pCODAPLICACAO", "and MAQUINA = :pNOMEMAQUIMA   "});
  SetLines(usos.SQLInsert(),
           {"INSERT INTO TALM_AUDITUSOS", "  (CODUSUARIO, CODAPLICACAO, DTINICIOUSO, MAQUINA)", "VALUES",
            "  (:CODUSUARIO, :CODAPLICACAO, :DTINICIOUSO, :MAQUINA)"});
  SetLines(usos.SQLUpdate(), {"UPDATE TALM_AUDITUSOS", "SET", "  CODUSUARIO = :CODUSUARIO,",
                              "  CODAPLICACAO = :CODAPLICACAO,", "  DTINICIOUSO = :DTINICIOUSO,",
                              "  MAQUINA = :MAQUINA", "WHERE", "  CODUSUARIO = :OLD_CODUSUARIO and",
                              "  CODAPLICACAO = :OLD_CODAPLICACAO and", "  MAQUINA = :OLD_MAQUINA"});
  SetLines(usos.SQLDelete(), {"DELETE FROM TALM_AUDITUSOS", "WHERE", "  CODUSUARIO = :CODUSUARIO and",
                              "  CODAPLICACAO = :CODAPLICACAO and", "  MAQUINA = :MAQUINA"});
  SetLines(usos.SQLLock(),
           {"SELECT * FROM TALM_AUDITUSOS", "WHERE", "  CODUSUARIO = :CODUSUARIO and",
            "  CODAPLICACAO = :CODAPLICACAO and", "  MAQUINA = :MAQUINA", "FOR UPDATE NOWAIT"});
  SetLines(usos.SQLRefresh(), {"WHERE", "  CODUSUARIO = :CODUSUARIO and",
                               "  CODAPLICACAO = :CODAPLICACAO and", "  MAQUINA = :MAQUINA"});
  const std::string auditado = "TALM_AUDITUSOS WHERE CODUSUARIO = 1001 AND MAQUINA = 'PC-SALA12'";
  const auto startUse = [&] {
    usos.Close();
    usos.ParamByName("pCODUSUARIO")->SetAsInteger(1001);
    usos.ParamByName("pCODAPLICACAO")->SetAsInteger(7);
    usos.ParamByName("pNOMEMAQUIMA")->SetAsString("PC-SALA12");
    usos.Open();
  };
  usos.Open(); // as the login window's creation opens it, with empty parameters
  usos.SetCachedUpdates(true);

  // A first use: the row is inserted and committed by the apply.
  startUse();
  ASSERT_TRUE(usos.IsEmpty());
  usos.Append();
  usos.FieldByName("CODUSUARIO")->SetAsFloat(1001);
  usos.FieldByName("CODAPLICACAO")->SetAsFloat(7);
  usos.FieldByName("DTINICIOUSO")->SetAsDateTime(EncodeDate(2026, 12, 12));
  usos.FieldByName("MAQUINA")->SetAsString("PC-SALA12");
  usos.Post();
  EXPECT_EQ(Count(*Conexao, auditado), 0) << "the row waits for its apply";
  usos.ApplyUpdates();
  EXPECT_EQ(Value(*Conexao, "TO_CHAR(DTINICIOUSO, 'DD/MM/YYYY HH24:MI:SS')", auditado),
            "12/12/2026 00:00:00");

  // A use left open: the same row again, with the time of the new start.
  startUse();
  ASSERT_EQ(usos.RecordCount(), 1);
  EXPECT_EQ(usos.FieldByName("DTINICIOUSO")->AsDateTime(), EncodeDate(2026, 12, 12));
  usos.Edit();
  usos.FieldByName("DTINICIOUSO")->SetAsDateTime(EncodeDateTime(2026, 12, 13, 8, 5, 9, 0));
  usos.Post();
  usos.ApplyUpdates();
  EXPECT_EQ(Value(*Conexao, "TO_CHAR(DTINICIOUSO, 'DD/MM/YYYY HH24:MI:SS')", auditado),
            "13/12/2026 08:05:09");

  // The password change: edited in the cache, applied through the update
  // statement by the old key.
  TOraQuery& usuario = Usuario();
  usuario.Open();
  usuario.SetCachedUpdates(true);
  LookUpUser(usuario, "1001", AnaSenha);
  ASSERT_EQ(usuario.RecordCount(), 1);
  usuario.Edit();
  usuario.FieldByName("SENHA")->SetAsString(NovaSenha);
  usuario.FieldByName("PASSWORD")->SetAsString("123456");
  usuario.Post();
  usuario.ApplyUpdates();
  EXPECT_EQ(Value(*Conexao, "SENHA || '/' || PASSWORD", "TALM_USUARIOS WHERE CODUSUARIO = 1001"),
            std::string(NovaSenha) + "/123456");

  // The end of the use, from a fresh login session that commits it at once.
  TOraSession& finaliza = ProgramSession(true);
  TOraQuery& deletaUsos =
      Query(&finaliza, {"DELETE FROM TALM_AUDITUSOS", "WHERE CODUSUARIO = :pCODUSUARIO",
                        "AND CODAPLICACAO = :pCODAPLICACAO", "AND MAQUINA = :pNOMEMAQUIMA   "});
  deletaUsos.ParamByName("pCODUSUARIO")->SetAsInteger(1001);
  deletaUsos.ParamByName("pCODAPLICACAO")->SetAsInteger(7);
  deletaUsos.ParamByName("pNOMEMAQUIMA")->SetAsString("PC-SALA12");
  deletaUsos.ExecSQL();
  EXPECT_EQ(deletaUsos.RowsProcessed(), 1);
  EXPECT_EQ(Count(*Conexao, auditado), 0);
}

// The sector window and its pseudonyms write inside the data module's
// transaction: the login's session sees nothing until the commit, and a
// rollback undoes the sector and its pseudonyms together.
TEST_F(AppEndToEndTest, SectorsAndTheirPseudonymsAreCommittedAndRolledBackTogether) {
  TOraQuery& setores = Setores();
  TDataSource ds(nullptr);
  ds.SetDataSet(&setores);
  TOraQuery& pseudonimos = Pseudonimos(ds);
  setores.Open();
  pseudonimos.Open();
  EXPECT_TRUE(setores.IsEmpty());
  EXPECT_TRUE(pseudonimos.IsEmpty());

  // A new sector, posted without a key, found again by the search.
  Conexao->StartTransaction();
  setores.Append();
  FillSetor(setores, "NOVO");
  setores.Post();
  setores.Close();
  setores.Open();
  EXPECT_TRUE(setores.IsEmpty());
  Search(setores, "UPPER(IDENTSETOR) = UPPER('novo')", "IDENTSETOR");
  ASSERT_EQ(setores.RecordCount(), 1);
  const double novo = setores.FieldByName("CODSETOR")->AsFloat();
  EXPECT_EQ(novo, 1001); // the first key of the sequence
  pseudonimos.Close();
  pseudonimos.Open();
  AddPseudonimo(pseudonimos, novo, "Primeiro");
  AddPseudonimo(pseudonimos, novo, "Segundo");
  EXPECT_EQ(Count(*ConexaoSenha, "TALM_SETORES WHERE CODSETOR = 1001"), 0);
  Conexao->Commit();
  EXPECT_EQ(Value(*ConexaoSenha, "DESCRICAO", "TALM_SETORES WHERE CODSETOR = 1001"), "Setor NOVO");
  // Both pseudonyms were sent with 0 and took keys of their own.
  EXPECT_EQ(Count(*ConexaoSenha, "TALM_SETORAPELIDOS WHERE CODSETOR = 1001 AND CODSETORAPELIDO <> 0"), 2);

  // Edits by the old keys, a deleted pseudonym, then a rollback.
  const auto renameFirstDeleteSecond = [&] {
    pseudonimos.First();
    pseudonimos.Edit();
    pseudonimos.FieldByName("DESCRICAO")->SetAsString("Outro");
    pseudonimos.Post();
    pseudonimos.Next();
    pseudonimos.Delete();
  };
  Conexao->StartTransaction();
  setores.Edit();
  setores.FieldByName("DESCRICAO")->SetAsString("Setor desfeito");
  setores.FieldByName("PERTENCE")->SetAsString("NAO");
  setores.FieldByName("NIVEL")->Clear();
  setores.Post();
  pseudonimos.Close();
  pseudonimos.Open();
  ASSERT_EQ(Column(pseudonimos, "DESCRICAO"), "Primeiro;Segundo");
  renameFirstDeleteSecond();
  EXPECT_EQ(Value(*Conexao, "DESCRICAO", "TALM_SETORES WHERE CODSETOR = 1001"), "Setor desfeito");
  EXPECT_EQ(Value(*ConexaoSenha, "DESCRICAO", "TALM_SETORES WHERE CODSETOR = 1001"), "Setor NOVO");
  Conexao->Rollback();
  EXPECT_EQ(Value(*Conexao, "DESCRICAO || '/' || NIVEL", "TALM_SETORES WHERE CODSETOR = 1001"),
            "Setor NOVO/3.");
  setores.Close();
  setores.Open();
  EXPECT_EQ(setores.FieldByName("DESCRICAO")->AsString(), "Setor NOVO");
  pseudonimos.Close();
  pseudonimos.Open();
  EXPECT_EQ(Column(pseudonimos, "DESCRICAO"), "Primeiro;Segundo");

  // The pseudonyms' edits again, committed.
  Conexao->StartTransaction();
  renameFirstDeleteSecond();
  Conexao->Commit();
  EXPECT_EQ(Value(*ConexaoSenha, "DESCRICAO", "TALM_SETORAPELIDOS WHERE CODSETOR = 1001"), "Outro");

  // A sector whose key others refer to keeps it; without them the key
  // changes, found by its old value.
  Conexao->StartTransaction();
  setores.Edit();
  setores.FieldByName("CODSETOR")->SetAsFloat(1500);
  EXPECT_NE(Raised<EDatabaseError>([&] { setores.Post(); }).find("ORA-02292"), std::string::npos);
  setores.Cancel();
  pseudonimos.First();
  pseudonimos.Delete();
  setores.Edit();
  setores.FieldByName("CODSETOR")->SetAsFloat(1500);
  setores.Post();
  Conexao->Commit();
  EXPECT_EQ(Count(*ConexaoSenha, "TALM_SETORES WHERE CODSETOR = 1001"), 0);
  EXPECT_EQ(Value(*ConexaoSenha, "DESCRICAO", "TALM_SETORES WHERE CODSETOR = 1500"), "Setor NOVO");

  // Deleted with its pseudonyms.
  Conexao->StartTransaction();
  pseudonimos.Close();
  pseudonimos.Open();
  AddPseudonimo(pseudonimos, 1500, "Terceiro");
  setores.Delete();
  EXPECT_TRUE(setores.IsEmpty());
  EXPECT_EQ(Count(*ConexaoSenha, "TALM_SETORES WHERE CODSETOR = 1500"), 1);
  Conexao->Commit();
  EXPECT_EQ(Count(*ConexaoSenha, "TALM_SETORES WHERE CODSETOR = 1500"), 0);
  EXPECT_EQ(Count(*ConexaoSenha, "TALM_SETORAPELIDOS WHERE CODSETOR = 1500"), 0);
}

// Two sector windows, one on each session: a sector one of them deleted cannot
// be updated by the other, which learns it from the row count.
TEST_F(AppEndToEndTest, UpdatingASectorTheOtherSessionDeletedFails) {
  TOraQuery& setores = Setores();
  Search(setores, "UPPER(IDENTSETOR) LIKE UPPER('a%')", "IDENTSETOR");
  ASSERT_EQ(Column(setores, "IDENTSETOR"), "ABRIGO;ALMOX;ANTIGO");

  TOraQuery& outra = Setores();
  outra.SetSession(ConexaoSenha);
  Search(outra, "IDENTSETOR='ABRIGO'", "IDENTSETOR");
  ASSERT_EQ(outra.RecordCount(), 1);
  outra.Delete();
  EXPECT_EQ(Count(*Conexao, "TALM_SETORES WHERE IDENTSETOR = 'ABRIGO'"), 0);

  ASSERT_TRUE(setores.Locate("IDENTSETOR", Variant("ABRIGO"), {}));
  setores.Edit();
  setores.FieldByName("SALA")->SetAsString("G2");
  EXPECT_EQ(Raised<EDatabaseError>([&] { setores.Post(); }), "Update Failed. Found 0 records");
  EXPECT_EQ(setores.State(), dsEdit);
  setores.Cancel();
  EXPECT_EQ(setores.FieldByName("SALA")->AsString(), "");
}

// With refreshes after insert and update turned on, a posted sector is read
// again through the query's own statement with the key condition added: over
// the starting statement before its trailing comment lines, over a search
// before its ORDER BY.
TEST_F(AppEndToEndTest, RefreshedSectorsAreReadAgainThroughTheQuerysStatement) {
  std::vector<std::string> refreshes;
  TOraSQLMonitor monitor(nullptr);
  monitor.OnSQL = [&](const TSQLEventSender&, const std::string& text, TOraTraceFlag) {
    if (text.rfind("SQL Execute [Refresh]", 0) == 0) refreshes.push_back(text);
  };
  TOraQuery& setores = Setores();
  setores.SetRefreshOptions(roAfterInsert | roAfterUpdate);

  // The starting statement finds no row: the posted one stays as it was. The
  // key condition follows the trailing comment lines on a line of its own.
  setores.Open();
  Conexao->StartTransaction();
  setores.Append();
  FillSetor(setores, "INICIAL");
  setores.FieldByName("CODSETOR")->SetAsFloat(700);
  setores.Post();
  EXPECT_EQ(setores.RowsProcessed(), 0);
  EXPECT_EQ(setores.FieldByName("IDENTSETOR")->AsString(), "INICIAL");
  ASSERT_EQ(refreshes.size(), 1u);
  const std::string& inicial = refreshes.back();
  EXPECT_EQ(LineOf(inicial, "CODSETOR = :CODSETOR"), "  (CODSETOR = :CODSETOR)") << inicial;
  Conexao->Commit();

  // A search: the refresh reads the row back as the server keeps it, a date
  // to the second.
  Search(setores, "UPPER(IDENTSETOR) LIKE UPPER('ini%')", "IDENTSETOR");
  ASSERT_EQ(setores.RecordCount(), 1);
  Conexao->StartTransaction();
  setores.Edit();
  setores.FieldByName("DATAINCLUSAO")->SetAsDateTime(EncodeDateTime(2026, 12, 13, 10, 20, 30, 750));
  setores.Post();
  EXPECT_EQ(setores.RowsProcessed(), 1);
  EXPECT_EQ(Inclusao(setores), ServerInclusao(700) + ".000");
  ASSERT_EQ(refreshes.size(), 2u);
  const std::string& busca = refreshes.back();
  EXPECT_LT(busca.find("CODSETOR = :CODSETOR"), busca.find("ORDER BY")) << busca;

  // A sector posted with a key the search finds is read back too.
  setores.Append();
  FillSetor(setores, "INICIO2");
  setores.FieldByName("CODSETOR")->SetAsFloat(701);
  setores.FieldByName("DATAINCLUSAO")->SetAsDateTime(EncodeDateTime(2026, 12, 14, 9, 0, 0, 400));
  setores.Post();
  EXPECT_EQ(setores.RowsProcessed(), 1);
  EXPECT_EQ(Inclusao(setores), ServerInclusao(701) + ".000");
  Conexao->Rollback();
}
