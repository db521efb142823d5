#pragma once
// Queries over object tables against the emulator: two connected sessions of
// the test account, a schema made from the statements a test class gives
// (committed), queries freed before the sessions, and no object type left
// held when the test ends.

#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraQuery.h"
#include "tests/oracle/OraSessionFixture.h"

#include <initializer_list>
#include <memory>
#include <vector>

class OraObjectQueryTest : public OraSessionTest {
protected:
  // The first session runs Statements and commits.
  void SetUpSchema(std::initializer_list<const char*> Statements) {
    OraSessionTest::SetUp();
    FRegistered = ObjectTypes().Count();
    FFirst = &ConnectedSession();
    FSecond = &ConnectedSession();
    for (const char* statement : Statements)
      FFirst->ExecSQL(statement);
    FFirst->Commit();
  }

  void TearDown() override {
    FQueries.clear();
    FreeSession(*FFirst);
    FreeSession(*FSecond);
    EXPECT_EQ(ObjectTypes().Count(), FRegistered) << "a type is still held";
    OraSessionTest::TearDown();
  }

  // A query on the session, freed with the fixture.
  TOraQuery& NewQuery(TOraSession& session) {
    FQueries.push_back(std::make_unique<TOraQuery>(nullptr));
    FQueries.back()->SetSession(&session);
    return *FQueries.back();
  }

  TOraSession* FFirst = nullptr;
  TOraSession* FSecond = nullptr;

private:
  int FRegistered = 0;
  std::vector<std::unique_ptr<TOraQuery>> FQueries;
};
