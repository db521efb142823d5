#pragma once
// The program against a fresh demo database: per test a temporary folder with
// a database made from the schema script, the program's account, and a
// registry file of its own naming the build's emulator as Oracle home, the
// program's settings (alias and host: the database file) and a machine name.
// A second session of the program's account sees what the program committed.
// Windows that free themselves are gone, and no session is left, when a test
// ends.

#include "app/AppSettings.h"
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/Variant.h"
#include "framework/win/Registry.h"
#include "oci-emulator/oci/TestHook.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class AppDatabaseTest : public ::testing::Test {
protected:
  static constexpr const char* TestPassword = "senha-da-conta";
  static constexpr const char* MachineName = "ESTACAO-07";
  static constexpr const char* ComputerNameKey = "SYSTEM\\ControlSet001\\Control\\ComputerName\\ComputerName";

  void SetUp() override {
    char pattern[] = "/tmp/qv-app-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    FFolder = pattern;
    const char* registry = std::getenv("QUADRIVIO_REGISTRY");
    FSavedRegistry = registry ? std::make_unique<std::string>(registry) : nullptr;
    ::setenv("QUADRIVIO_REGISTRY", (FFolder / "registry.reg").c_str(), 1);
    FDatabase = (FFolder / "quadrivio.db").string();
    ASSERT_EQ(Admin("create " + FDatabase + " " + QUADRIVIO_SCHEMA), 0);
    ASSERT_EQ(Admin("adduser " + FDatabase + " " + AccountName + " " + TestPassword), 0);
    WriteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\ORACLE", "ORACLE_HOME", EMULATOR_HOME);
    WriteSetting("Alias", FDatabase);
    WriteSetting("Host", FDatabase);
    WriteSetting("Password", TestPassword);
    WriteValue(HKEY_LOCAL_MACHINE, ComputerNameKey, "ComputerName", MachineName);
  }

  void TearDown() override {
    FreeWindows();
    FSecond.reset();
    EXPECT_TRUE(Sessions().empty()) << "a window or session of the test is still alive";
    FSavedRegistry ? (void)::setenv("QUADRIVIO_REGISTRY", FSavedRegistry->c_str(), 1)
                   : (void)::unsetenv("QUADRIVIO_REGISTRY");
    std::filesystem::remove_all(FFolder);
  }

  // Windows closed with caFree go once control is back in the event loop.
  static void FreeWindows() { QCoreApplication::sendPostedEvents(); }

  static void WriteValue(HKEY root, const std::string& key, const std::string& name,
                         const std::string& value) {
    TRegistry registry;
    registry.SetRootKey(root);
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString(name, value);
  }
  static void DeleteValue(HKEY root, const std::string& key, const std::string& name) {
    TRegistry registry;
    registry.SetRootKey(root);
    if (registry.OpenKey(key, false)) registry.DeleteValue(name);
  }
  static void WriteSetting(const std::string& name, const std::string& value) {
    WriteValue(HKEY_LOCAL_MACHINE, AppSettingsKey, name, value);
  }

  // A session of the program's account of its own, connected, committing
  // after every statement.
  TOraSession& Second() {
    if (!FSecond) {
      FSecond = std::make_unique<TOraSession>(nullptr);
      FSecond->SetConnectPrompt(false);
      FSecond->SetUsername(AccountName);
      FSecond->SetPassword(TestPassword);
      FSecond->SetServer(FDatabase);
      FSecond->SetAutoCommit(true);
      FSecond->Connect();
    }
    return *FSecond;
  }

  // Runs a statement on the second session and commits it.
  void Exec(const std::string& sql) {
    Second().ExecSQL(sql);
    Second().Commit();
  }

  // The value of a column of the one row a query finds, as the second
  // session sees it; "<none>" without a row, "<null>" for NULL.
  std::string Scalar(const std::string& column, const std::string& from) {
    return Second()
        .ExecSQL("begin SELECT NVL(MAX(NVL(TO_CHAR(" + column +
                 "), '<null>')), '<none>') INTO :Result FROM " + from + "; end;")
        .AsString();
  }

  int Count(const std::string& from) {
    return Second().ExecSQL("begin SELECT COUNT(*) INTO :Result FROM " + from + "; end;").AsInteger();
  }

  // Makes the next call of the session to the server fail as when the
  // connection is lost (ORA-03113), and every call after it.
  static void LoseConnection(TOraSession& session) {
    auto* inject = reinterpret_cast<ociemu_inject_t*>(GetProcAddress(OCILibHandle, "ociemu_inject"));
    ASSERT_NE(inject, nullptr);
    ASSERT_EQ(inject(session.OCIConnection()->GetSvcCtx(), OciEmuLoseConnection, 0), OCI_SUCCESS);
  }

  std::filesystem::path FFolder;
  std::string FDatabase;

private:
  static int Admin(const std::string& arguments) {
    return std::system((std::string(OCI_ADMIN) + " " + arguments + " >/dev/null").c_str());
  }

  std::unique_ptr<std::string> FSavedRegistry;
  std::unique_ptr<TOraSession> FSecond;
};
