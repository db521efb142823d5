#pragma once
// Oracle datasets against the emulator: sessions whose SETORES holds the rows
// a test names, datasets on them, and a dataset that writes its rows with the
// statements a test gives it.

#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraParams.h"
#include "framework/base/Variant.h"
#include "framework/data/Fields.h"
#include "tests/oracle/OraSessionFixture.h"

#include <memory>
#include <string>
#include <vector>

// Writes posted rows with InsertSQL, UpdateSQL and DeleteSQL and locks them
// with LockSQL; it may always be changed.
class TWritingDataSet : public TOraDataSet {
public:
  using TOraDataSet::LockName;
  using TOraDataSet::TOraDataSet;

  std::string GetInsertSQL() override { return InsertSQL; }
  std::string GetUpdateSQL() override { return UpdateSQL; }
  std::string GetDeleteSQL() override { return DeleteSQL; }
  std::string GetLockSQL() override { return LockSQL; }

  std::string InsertSQL;
  std::string UpdateSQL;
  std::string DeleteSQL;
  std::string LockSQL;

protected:
  bool GetCanModify() override { return true; }
};

class OraDataSetTest : public OraSessionTest {
protected:
  // A connected session whose SETORES holds the sectors 1, 2, ... with the
  // names given (Null for none), committed.
  TOraSession& SessionWithSectors(const std::vector<Variant>& Names) {
    TOraSession& session = ConnectedSession();
    for (std::size_t i = 0; i < Names.size(); ++i)
      session.ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (:C, :N)",
                      {static_cast<int>(i + 1), Names[i]});
    session.Commit();
    return session;
  }

  // The sectors 1 .. Count, named "S<n>".
  TOraSession& SessionWithSectors(int Count) {
    std::vector<Variant> names;
    for (int i = 1; i <= Count; ++i)
      names.push_back("S" + std::to_string(i));
    return SessionWithSectors(names);
  }

  template <class T = TOraDataSet>
  static std::unique_ptr<T> NewDataSet(TOraSession& Session, const std::string& SQL) {
    auto data = std::make_unique<T>(nullptr);
    data->SetSession(&Session);
    data->SQL().SetText(SQL);
    return data;
  }

  // The first column of the query's first row as text.
  static std::string FirstValue(TOraSession& Session, const std::string& SQL) {
    const auto data = NewDataSet(Session, SQL);
    data->Open();
    return data->Fields()[0]->AsString();
  }
};
