#pragma once
// A fresh emulated server for each test: a temporary folder with its own
// database file (account SCOTT/tiger), a tnsnames.ora naming it TESTDB
// (TNS_ADMIN points there), and helpers that make the OCI calls the way the
// Oracle layer makes them.

#include "oci-emulator/admin/Admin.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/server/Errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The Oracle error number a call of the server's own functions throws; 0
// when it throws none.
inline int OraErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EOciError& error) {
    return error.Number();
  }
  return 0;
}

// A parameter as the Oracle layer binds it by name: a NUL-terminated string
// (SQLT_STR), a 32-bit integer (SQLT_INT), a double (SQLT_FLT) or a date in
// Oracle's seven bytes (SQLT_DAT); a NULL is sent with its type and an
// indicator of -1.
struct TParam {
  std::string Name;
  ub2 Type = SQLT_STR;
  std::string Bytes;
  sb2 Indicator = 0;
};

inline TParam TextParam(std::string name, std::string text) {
  text.push_back('\0');
  return {std::move(name), SQLT_STR, std::move(text)};
}

template <class T> TParam BinaryParam(std::string name, ub2 type, T value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return {std::move(name), type, std::move(bytes)};
}

inline TParam IntParam(std::string name, sb4 value) {
  return BinaryParam(std::move(name), SQLT_INT, value);
}
inline TParam FloatParam(std::string name, double value) {
  return BinaryParam(std::move(name), SQLT_FLT, value);
}

inline TParam DateParam(std::string name, int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0) {
  const unsigned char bytes[7] = {static_cast<unsigned char>(year / 100 + 100),
                                  static_cast<unsigned char>(year % 100 + 100),
                                  static_cast<unsigned char>(month),
                                  static_cast<unsigned char>(day),
                                  static_cast<unsigned char>(hour + 1),
                                  static_cast<unsigned char>(minute + 1),
                                  static_cast<unsigned char>(second + 1)};
  return {std::move(name), SQLT_DAT, std::string(reinterpret_cast<const char*>(bytes), 7)};
}

inline TParam NullParam(std::string name, ub2 type) {
  const std::size_t size = type == SQLT_FLT ? 8 : type == SQLT_INT ? 4 : type == SQLT_DAT ? 7 : 1;
  return {std::move(name), type, std::string(size, '\0'), -1};
}

// A select-list column as describe reports it.
struct TDescribed {
  std::string Name;
  ub2 Type = 0;
  ub2 Size = 0;
  bool operator==(const TDescribed&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const TDescribed& column) {
    return out << column.Name << " " << column.Type << "(" << column.Size << ")";
  }
};

// A logged-on connection: server, service context and session handles.
struct TLogon {
  OCIServer* Server = nullptr;
  OCISvcCtx* Service = nullptr;
  OCISession* Session = nullptr;
};

class EmuTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/ociemu-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FFolder = pattern;
    FDatabase = FFolder + "/test.db";
    std::ofstream(FFolder + "/tnsnames.ora")
        << "# test aliases\n"
        << "TESTDB, TESTDB.WORLD =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = FILE)(PATH = " << FDatabase
        << "))\n  )\n"
        << "MISSING = (DESCRIPTION = (ADDRESS = (PROTOCOL = FILE)(PATH = " << FFolder << "/none.db)))\n"
        << "REMOTE = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db)(PORT = 1521)))\n";
    setenv("TNS_ADMIN", FFolder.c_str(), 1);
    CreateDatabase(FDatabase, "");
    AddAccount(FDatabase, "scott", "tiger");
    ASSERT_EQ(OCIEnvCreate(&FEnv, 11, nullptr, nullptr, nullptr, nullptr, 0, nullptr), OCI_SUCCESS);
    ASSERT_EQ(OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&FError), OCI_HTYPE_ERROR, 0, nullptr),
              OCI_SUCCESS);
  }

  void TearDown() override {
    OCIHandleFree(FEnv, OCI_HTYPE_ENV);
    unsetenv("TNS_ADMIN");
    std::filesystem::remove_all(FFolder);
  }

  // Attach, credentials, session begin, as the layer's connect makes them;
  // the status of the first call that does not succeed.
  sword Logon(TLogon& logon, const std::string& connect = "TESTDB", const std::string& user = "scott",
              const std::string& password = "tiger", ub4 credentials = OCI_CRED_RDBMS) {
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&logon.Service), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&logon.Server), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&logon.Session), OCI_HTYPE_SESSION, 0, nullptr);
    sword status = OCIServerAttach(logon.Server, FError, Text(connect), static_cast<sb4>(connect.size()), 0);
    if (status != OCI_SUCCESS) return status;
    OCIAttrSet(logon.Service, OCI_HTYPE_SVCCTX, logon.Server, 0, OCI_ATTR_SERVER, FError);
    OCIAttrSet(logon.Session, OCI_HTYPE_SESSION, const_cast<char*>(user.c_str()),
               static_cast<ub4>(user.size()), OCI_ATTR_USERNAME, FError);
    OCIAttrSet(logon.Session, OCI_HTYPE_SESSION, const_cast<char*>(password.c_str()),
               static_cast<ub4>(password.size()), OCI_ATTR_PASSWORD, FError);
    status = OCISessionBegin(logon.Service, FError, logon.Session, credentials, 0);
    if (status != OCI_SUCCESS) return status;
    return OCIAttrSet(logon.Service, OCI_HTYPE_SVCCTX, logon.Session, 0, OCI_ATTR_SESSION, FError);
  }

  TLogon LogonOk() {
    TLogon logon;
    EXPECT_EQ(Logon(logon), OCI_SUCCESS) << ErrorText();
    return logon;
  }

  OCIStmt* Prepare(const std::string& sql) {
    OCIStmt* stmt = nullptr;
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
    EXPECT_EQ(OCIStmtPrepare(stmt, FError, Text(sql), static_cast<ub4>(sql.size() + 1), OCI_NTV_SYNTAX, 0),
              OCI_SUCCESS)
        << ErrorText();
    return stmt;
  }

  ub2 StatementType(OCIStmt* stmt) { return Attribute<ub2>(stmt, OCI_ATTR_STMT_TYPE); }

  // Executes as the layer does: no iterations for a query, one otherwise.
  sword Execute(const TLogon& logon, OCIStmt* stmt, ub4 mode = OCI_DEFAULT) {
    const ub4 iters = StatementType(stmt) == OCI_STMT_SELECT ? 0 : 1;
    return OCIStmtExecute(logon.Service, stmt, FError, iters, 0, nullptr, nullptr, mode);
  }

  // Prepares and executes a statement that must succeed; the rows it changed.
  ub4 Run(const TLogon& logon, const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    EXPECT_EQ(Execute(logon, stmt), OCI_SUCCESS) << sql << ": " << ErrorText();
    const ub4 count = Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return count;
  }

  // Prepares and executes a statement; its status and, when it failed, the
  // error number.
  std::pair<sword, int> Try(const TLogon& logon, const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    const sword status = Execute(logon, stmt);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return {status, status == OCI_SUCCESS ? 0 : ErrorCode()};
  }

  // Fetches the first row of a one-column query into a LOB or file locator,
  // whose address a define of dty takes; the fetch's status.
  sword FetchLocator(const TLogon& logon, const std::string& sql, OCILobLocator* locator, ub2 dty,
                     sb2* indicator) {
    OCIStmt* stmt = Prepare(sql);
    sword status = Execute(logon, stmt);
    if (status == OCI_SUCCESS) {
      OCIDefine* define = nullptr;
      OCIDefineByPos(stmt, &define, FError, 1, &locator, sizeof locator, dty, indicator, nullptr, nullptr, 0);
      status = OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0);
    }
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  }

  // The LOB calls on a locator as the layer makes them; offsets are 1-based.
  ub4 LobLength(const TLogon& logon, OCILobLocator* locator) {
    ub4 length = 0;
    EXPECT_EQ(OCILobGetLength(logon.Service, FError, locator, &length), OCI_SUCCESS) << ErrorText();
    return length;
  }

  std::string LobRead(const TLogon& logon, OCILobLocator* locator, ub4 offset, ub4 amount) {
    std::string buffer(amount, '\0');
    const sword status = OCILobRead(logon.Service, FError, locator, &amount, offset, buffer.data(), amount,
                                    nullptr, nullptr, 0, 0);
    EXPECT_TRUE(status == OCI_SUCCESS || status == OCI_NO_DATA) << ErrorText();
    buffer.resize(amount);
    return buffer;
  }

  std::string LobText(const TLogon& logon, OCILobLocator* locator) {
    return LobRead(logon, locator, 1, LobLength(logon, locator));
  }

  sword LobWrite(const TLogon& logon, OCILobLocator* locator, ub4 offset, const std::string& data) {
    ub4 amount = static_cast<ub4>(data.size());
    return OCILobWrite(logon.Service, FError, locator, &amount, offset, const_cast<char*>(data.data()),
                       amount, OCI_ONE_PIECE, nullptr, nullptr, 0, 0);
  }

  sword LobTrim(const TLogon& logon, OCILobLocator* locator, ub4 length) {
    return OCILobTrim(logon.Service, FError, locator, length);
  }

  // Every row of a query, every column defined as a NUL-terminated string
  // ("<null>" for NULL).
  std::vector<std::vector<std::string>> Rows(const TLogon& logon, const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    std::vector<std::vector<std::string>> rows;
    EXPECT_EQ(Execute(logon, stmt), OCI_SUCCESS) << sql << ": " << ErrorText();
    FetchRows(stmt, rows);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return rows;
  }

  // Fetches every row left of an executed query as Rows gives them;
  // OCI_SUCCESS once the rows ran out, else the failing status.
  sword FetchRows(OCIStmt* stmt, std::vector<std::vector<std::string>>& rows) {
    const ub4 columns = Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT);
    std::vector<std::vector<char>> buffers(columns, std::vector<char>(4001));
    std::vector<sb2> indicators(columns);
    for (ub4 i = 0; i < columns; ++i) {
      OCIDefine* define = nullptr;
      OCIDefineByPos(stmt, &define, FError, i + 1, buffers[i].data(), 4001, SQLT_STR, &indicators[i], nullptr,
                     nullptr, 0);
    }
    sword status = OCI_SUCCESS;
    while ((status = OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0)) == OCI_SUCCESS) {
      std::vector<std::string>& row = rows.emplace_back();
      for (ub4 i = 0; i < columns; ++i)
        row.push_back(indicators[i] == -1 ? "<null>" : buffers[i].data());
    }
    return status == OCI_NO_DATA ? OCI_SUCCESS : status;
  }

  // What a statement gives: a query's rows, columns joined by "|" and rows by
  // ";" ("<null>" for NULL); "" for another statement; "ORA-nnnnn" when it
  // fails. `bind` binds its placeholders before it runs.
  std::string Answer(const TLogon& logon, const std::string& sql,
                     const std::function<void(OCIStmt*)>& bind = {}) {
    OCIStmt* stmt = Prepare(sql);
    if (bind) bind(stmt);
    const bool query = StatementType(stmt) == OCI_STMT_SELECT;
    std::string answer;
    sword status = Execute(logon, stmt);
    if (status == OCI_SUCCESS && query) status = FetchAll(stmt, answer);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    if (status == OCI_SUCCESS) return answer;
    char code[16];
    std::snprintf(code, sizeof code, "ORA-%05d", ErrorCode());
    return code;
  }

  // Answer with the parameters bound by name.
  std::string Answer(const TLogon& logon, const std::string& sql, std::vector<TParam> params) {
    return Answer(logon, sql, [&](OCIStmt* stmt) { BindParams(stmt, params); });
  }

  // Binds the parameters into the statement; they must live until it has run.
  void BindParams(OCIStmt* stmt, std::vector<TParam>& params) {
    for (TParam& param : params) {
      OCIBind* bind = nullptr;
      EXPECT_EQ(OCIBindByName(stmt, &bind, FError, Text(param.Name), static_cast<sb4>(param.Name.size()),
                              param.Bytes.data(), static_cast<sb4>(param.Bytes.size()), param.Type,
                              &param.Indicator, nullptr, nullptr, 0, nullptr, 0),
                OCI_SUCCESS)
          << param.Name << ": " << ErrorText();
    }
  }

  // Fetches every row left of an executed query into `answer` as Answer
  // writes them; the status as FetchRows answers it.
  sword FetchAll(OCIStmt* stmt, std::string& answer) {
    std::vector<std::vector<std::string>> rows;
    const sword status = FetchRows(stmt, rows);
    for (const auto& row : rows) {
      answer += answer.empty() ? "" : ";";
      for (std::size_t i = 0; i < row.size(); ++i)
        answer += (i == 0 ? "" : "|") + row[i];
    }
    return status;
  }

  // The select list of a query, described without running it.
  std::vector<TDescribed> Describe(const TLogon& logon, const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    std::vector<TDescribed> columns;
    EXPECT_EQ(Execute(logon, stmt, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << sql << ": " << ErrorText();
    const ub4 count = Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT);
    for (ub4 i = 1; i <= count; ++i) {
      void* param = nullptr;
      OCIParamGet(stmt, OCI_HTYPE_STMT, FError, &param, i);
      OraText* name = nullptr;
      ub4 length = 0;
      OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &length, OCI_ATTR_NAME, FError);
      columns.push_back({std::string(reinterpret_cast<char*>(name), length),
                         Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM),
                         Attribute<ub2>(param, OCI_ATTR_DATA_SIZE, OCI_DTYPE_PARAM)});
    }
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return columns;
  }

  // The single value of a one-row, one-column query.
  std::string Value(const TLogon& logon, const std::string& sql) {
    const auto rows = Rows(logon, sql);
    return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : "<no single value>";
  }

  template <class T> T Attribute(const void* handle, ub4 attribute, ub4 type = OCI_HTYPE_STMT) {
    T value{};
    EXPECT_EQ(OCIAttrGet(handle, type, &value, nullptr, attribute, FError), OCI_SUCCESS) << ErrorText();
    return value;
  }

  int ErrorCode() {
    sb4 code = 0;
    OraText buffer[512];
    if (OCIErrorGet(FError, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ERROR) != OCI_SUCCESS)
      return 0;
    return code;
  }

  std::string ErrorText() {
    sb4 code = 0;
    OraText buffer[512] = {};
    if (OCIErrorGet(FError, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ERROR) != OCI_SUCCESS)
      return "<no error record>";
    return reinterpret_cast<char*>(buffer);
  }

  static const OraText* Text(const std::string& text) {
    return reinterpret_cast<const OraText*>(text.c_str());
  }

  std::string FFolder;
  std::string FDatabase;
  OCIEnv* FEnv = nullptr;
  OCIError* FError = nullptr;
};
