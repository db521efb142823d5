#pragma once
// Driver connections against the emulator the build lays out as the default
// Oracle home: a fresh database per test with the account ESCOLA/segredo and
// one table, connections that the fixture frees before the client is
// unloaded, and plain OCI 8 statements for what the connection alone cannot
// do (the driver's commands come later).

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Exceptions.h"
#include "oci-emulator/oci/TestHook.h"
#include "tests/oracle/OracleClientFixture.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// One reference to a value object of the layer (a LOB, a file, an object
// type or value), released at the end of the scope.
template <typename T> struct TReleased {
  // Makes a LOB or file value of the session.
  explicit TReleased(OCISvcCtx* svcCtx) : Object(new T(svcCtx)) {}
  // Takes over a reference the caller holds.
  explicit TReleased(T* object) : Object(object) {}
  TReleased(const TReleased&) = delete;
  TReleased& operator=(const TReleased&) = delete;
  ~TReleased() {
    if (Object != nullptr) Object->Release();
  }
  T* Get() const { return Object; }
  T* operator->() const { return Object; }
  T& operator*() const { return *Object; }
  T* Object;
};

// The roads the layer's calls take to the server: OCI 8 calls; OCI 7 calls on
// an OCI 7 logon; and OCI 7 commands on an OCI 8 logon to a server that
// introduces itself as an Oracle 7 one.
enum class TCallRoad { OCI8, OCI7Logon, Oracle7Server };

inline const TCallRoad AllCallRoads[] = {TCallRoad::OCI8, TCallRoad::OCI7Logon, TCallRoad::Oracle7Server};
inline const TCallRoad OCI8Road[] = {TCallRoad::OCI8};

inline std::string CallRoadName(const ::testing::TestParamInfo<TCallRoad>& Info) {
  switch (Info.param) {
  case TCallRoad::OCI7Logon:
    return "OCI7";
  case TCallRoad::Oracle7Server:
    return "Oracle7Server";
  default:
    return "OCI8";
  }
}

class OCISessionTest : public OracleClientTest {
protected:
  void SetUp() override {
    OracleClientTest::SetUp();
    UseOracleHome(EMULATOR_HOME);
    FDatabase = (FFolder / "school.db").string();
    const std::string script = (FFolder / "schema.sql").string();
    std::ofstream(script) << "CREATE TABLE SETORES (CODIGO NUMBER(4) NOT NULL, NOME VARCHAR2(40));\n";
    ASSERT_EQ(Admin("create " + FDatabase + " " + script), 0);
    ASSERT_EQ(Admin("adduser " + FDatabase + " escola segredo"), 0);
  }

  void TearDown() override {
    FConnections.clear();
    ::unsetenv("OCIEMU_BANNER");
    OracleClientTest::TearDown();
  }

  // A connection of the test database by that road, connected. The Oracle 7
  // server stays so for every later connection of the test.
  TOCIConnection& ConnectedBy(TCallRoad road) {
    if (road == TCallRoad::Oracle7Server) ::setenv("OCIEMU_BANNER", "Oracle7", 1);
    TOCIConnection& connection = NewConnection();
    if (road == TCallRoad::OCI7Logon) connection.SetOCICallStyle(OCI73);
    connection.Connect("");
    return connection;
  }

  static int Admin(const std::string& arguments) {
    return std::system((std::string(OCI_ADMIN) + " " + arguments + " >/dev/null").c_str());
  }

  // A connection to the test database, not yet connected; the fixture owns it.
  TOCIConnection& NewConnection(const std::string& user = "ESCOLA", const std::string& password = "segredo") {
    FConnections.push_back(std::make_unique<TOCIConnection>());
    TOCIConnection& connection = *FConnections.back();
    connection.SetUsername(user);
    connection.SetPassword(password);
    connection.SetServer(FDatabase);
    return connection;
  }

  TOCIConnection& Connected(const std::string& user = "ESCOLA", const std::string& password = "segredo") {
    TOCIConnection& connection = NewConnection(user, password);
    connection.Connect("");
    return connection;
  }

  // Prepares and executes one statement on an OCI 8 connection, its statuses
  // through the connection's error check.
  static void Exec(TOCIConnection& connection, const std::string& sql) {
    if (connection.OCICallStyle() == OCI73) {
      Cda_Def area{};
      Execute7(connection, area, sql);
      connection.Check(OCIEntryPoints.oclose(&area));
      return;
    }
    TCursorHolder holder;
    Execute(connection, holder.Cursor->GetOCIStmt(), sql, 1);
  }

  // The rows of SETORES that the connection sees.
  static int CountRows(TOCIConnection& connection) {
    if (connection.OCICallStyle() == OCI73)
      return std::stoi(Answer(connection, "SELECT COUNT(*) FROM SETORES"));
    TCursorHolder holder;
    OCIStmt* statement = holder.Cursor->GetOCIStmt();
    sb4 count = -1;
    OCIDefine* define = nullptr;
    auto& oci = OCIEntryPoints;
    Execute(connection, statement, "SELECT COUNT(*) FROM SETORES", 0);
    connection.Check(oci.OCIDefineByPos(statement, &define, connection.ErrorHandle(), 1, &count, sizeof count,
                                        SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT));
    connection.Check(oci.OCIStmtFetch(statement, connection.ErrorHandle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT));
    return count;
  }

  // The first column of a query's first row as text ("<null>" for NULL).
  static std::string Answer(TOCIConnection& connection, const std::string& sql) {
    char text[4001] = {};
    sb2 indicator = 0;
    if (connection.OCICallStyle() == OCI73) {
      auto& oci = OCIEntryPoints;
      Cda_Def area{};
      Execute7(connection, area, sql);
      connection.Check(oci.odefin(&area, 1, reinterpret_cast<ub1*>(text), sizeof text, SQLT_STR, -1,
                                  &indicator, nullptr, -1, -1, nullptr, nullptr));
      connection.Check(oci.ofen(&area, 1));
      connection.Check(oci.oclose(&area));
      return indicator < 0 ? "<null>" : text;
    }
    TCursorHolder holder;
    OCIStmt* statement = holder.Cursor->GetOCIStmt();
    OCIDefine* define = nullptr;
    auto& oci = OCIEntryPoints;
    Execute(connection, statement, sql, 0);
    connection.Check(oci.OCIDefineByPos(statement, &define, connection.ErrorHandle(), 1, text, sizeof text,
                                        SQLT_STR, &indicator, nullptr, nullptr, OCI_DEFAULT));
    connection.Check(oci.OCIStmtFetch(statement, connection.ErrorHandle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT));
    return indicator < 0 ? "<null>" : text;
  }

  // Fetches the REF the first row of a one-column query gives into the
  // REF value's slot, as a record set defines a REF column.
  static void FetchRef(TOCIConnection& connection, const std::string& sql, TOraRef& ref) {
    TCursorHolder holder;
    OCIStmt* statement = holder.Cursor->GetOCIStmt();
    OCIDefine* define = nullptr;
    sb2 indicator = 0;
    auto& oci = OCIEntryPoints;
    Execute(connection, statement, sql, 0);
    connection.Check(oci.OCIDefineByPos(statement, &define, connection.ErrorHandle(), 1, nullptr, 0, SQLT_REF,
                                        &indicator, nullptr, nullptr, OCI_DEFAULT));
    connection.Check(oci.OCIDefineObject(define, connection.ErrorHandle(), ref.OraType()->TDO,
                                         reinterpret_cast<void**>(ref.OCIRefPtr()), nullptr, nullptr,
                                         nullptr));
    connection.Check(oci.OCIStmtFetch(statement, connection.ErrorHandle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT));
  }

  // Fetches the first row of a one-column query into the LOB's locator, as a
  // record set defines a LOB column; the value is left to be read late.
  static void FetchLob(TOCIConnection& connection, const std::string& sql, TOraLob& lob, ub2 dty) {
    TCursorHolder holder;
    OCIStmt* statement = holder.Cursor->GetOCIStmt();
    OCIDefine* define = nullptr;
    sb2 indicator = 0;
    auto& oci = OCIEntryPoints;
    Execute(connection, statement, sql, 0);
    connection.Check(oci.OCIDefineByPos(statement, &define, connection.ErrorHandle(), 1,
                                        lob.GetOCILobLocatorPtr(), sizeof(OCILobLocator*), dty, &indicator,
                                        nullptr, nullptr, OCI_DEFAULT));
    connection.Check(oci.OCIStmtFetch(statement, connection.ErrorHandle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT));
    lob.SetNeedRead(true);
  }

  // Executes a statement with the LOB's locator bound as :name, as a command
  // binds a LOB parameter (indicator -1 for NULL); the layer's write-back
  // after the execute is the caller's.
  static void ExecWithLob(TOCIConnection& connection, const std::string& sql, const std::string& name,
                          TOraLob& lob, ub2 dty, sb2 indicator = 0) {
    TCursorHolder holder;
    OCIStmt* statement = holder.Cursor->GetOCIStmt();
    OCIBind* bind = nullptr;
    auto& oci = OCIEntryPoints;
    Prepare(connection, statement, sql);
    connection.Check(oci.OCIBindByName(
        statement, &bind, connection.ErrorHandle(), reinterpret_cast<const OraText*>(name.c_str()),
        static_cast<sb4>(name.size()), lob.GetOCILobLocatorPtr(), sizeof(OCILobLocator*), dty, &indicator,
        nullptr, nullptr, 0, nullptr, OCI_DEFAULT));
    connection.Check(oci.OCIStmtExecute(connection.GetSvcCtx(), statement, connection.ErrorHandle(), 1, 0,
                                        nullptr, nullptr, OCI_DEFAULT));
  }

  // The emulator's fault injection on a connection's service context (which
  // an OCI 7 logon's data area names).
  static void Inject(TOCIConnection& connection, int kind, int number) {
    auto* inject = reinterpret_cast<ociemu_inject_t*>(GetProcAddress(OCILibHandle, "ociemu_inject"));
    ASSERT_NE(inject, nullptr);
    void* service =
        connection.OCICallStyle() == OCI73 ? connection.GetLDA()->ClientState : connection.GetSvcCtx();
    ASSERT_EQ(inject(service, kind, number), OCI_SUCCESS);
  }

  std::string FDatabase;

private:
  struct TCursorHolder {
    TOraCursor* Cursor = new TOraCursor;
    ~TCursorHolder() { Cursor->Release(); }
  };

  static void Prepare(TOCIConnection& connection, OCIStmt* statement, const std::string& sql) {
    connection.Check(OCIEntryPoints.OCIStmtPrepare(
        statement, connection.ErrorHandle(), reinterpret_cast<const OraText*>(sql.c_str()),
        static_cast<ub4>(sql.size() + 1), OCI_NTV_SYNTAX, OCI_DEFAULT));
  }

  // Opens, parses and executes one statement on an OCI 7 logon's area.
  static void Execute7(TOCIConnection& connection, Cda_Def& area, const std::string& sql) {
    auto& oci = OCIEntryPoints;
    connection.Check(oci.oopen(&area, connection.GetLDA(), nullptr, -1, -1, nullptr, -1));
    connection.Check(oci.oparse(&area, reinterpret_cast<OraText*>(const_cast<char*>(sql.c_str())),
                                static_cast<sb4>(sql.size() + 1), 0, 2));
    connection.Check(oci.oexn(&area, 1, 0));
  }

  static void Execute(TOCIConnection& connection, OCIStmt* statement, const std::string& sql, ub4 iters) {
    auto& oci = OCIEntryPoints;
    Prepare(connection, statement, sql);
    connection.Check(oci.OCIStmtExecute(connection.GetSvcCtx(), statement, connection.ErrorHandle(), iters, 0,
                                        nullptr, nullptr, OCI_DEFAULT));
  }

  std::vector<std::unique_ptr<TOCIConnection>> FConnections;
};

// A connected session for object types and values. Every test gives back the
// types it described: one left registered would keep a client descriptor of
// a session that is gone.
class ObjectSessionTest : public OCISessionTest {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    FConnection = &Connected();
    FRegistered = ObjectTypes().Count();
  }

  void TearDown() override {
    EXPECT_EQ(ObjectTypes().Count(), FRegistered);
    OCISessionTest::TearDown();
  }

  OCISvcCtx* SvcCtx() const { return FConnection->GetSvcCtx(); }

  // A value of the type, with the session but no instance yet.
  template <typename T = TOraObject> T* New(const std::string& typeName) {
    TReleased<TOraType> type(GetOraType(SvcCtx(), typeName));
    T* value = new T(type.Get());
    value->SetSvcCtx(SvcCtx());
    return value;
  }

  TOCIConnection* FConnection = nullptr;
  int FRegistered = 0;
};
