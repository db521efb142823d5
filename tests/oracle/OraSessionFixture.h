#pragma once
// Session components against the emulator: the test database of
// OCISessionTest, sessions of its account that the fixture frees before the
// client is unloaded, and the session list left as empty as it was found.

#include "dataaccess/oracle/OraSession.h"
#include "tests/oracle/OCISessionFixture.h"

#include <memory>
#include <vector>

class OraSessionTest : public OCISessionTest {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    ASSERT_TRUE(Sessions().empty()) << "a test before left a session behind";
  }

  void TearDown() override {
    FSessions.clear();
    EXPECT_TRUE(Sessions().empty());
    EXPECT_EQ(DefaultSession(), nullptr);
    OCISessionTest::TearDown();
  }

  // A session of the test account without login prompt, not yet connected.
  TOraSession& NewSession() {
    FSessions.push_back(std::make_unique<TOraSession>(nullptr));
    TOraSession& session = *FSessions.back();
    session.SetConnectPrompt(false);
    session.SetUsername("ESCOLA");
    session.SetPassword("segredo");
    session.SetServer(FDatabase);
    return session;
  }

  TOraSession& ConnectedSession() {
    TOraSession& session = NewSession();
    session.Connect();
    return session;
  }

  // Frees a session the fixture made.
  void FreeSession(TOraSession& session) {
    std::erase_if(FSessions,
                  [&](const std::unique_ptr<TOraSession>& held) { return held.get() == &session; });
  }

  // The rows of SETORES the session sees.
  static int CountRows(TOraSession& session) {
    return session.ExecSQL("begin SELECT COUNT(*) INTO :Result FROM SETORES; end;").AsInteger();
  }

private:
  std::vector<std::unique_ptr<TOraSession>> FSessions;
};
