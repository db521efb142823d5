#pragma once
// A dataset over an in-memory record store of four columns (NAME string of 20,
// AGE integer, SCORE float, DOC blob) that records the database writes it is asked for, for
// the tests of the dataset over the record store.

#include "dataaccess/core/MemDS.h"
#include "tests/dacore/LooseRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TPeopleStore : public TMemData {
public:
  void InternalInitFields() override {
    TFieldDesc* Name = AddTestField(Fields(), "NAME", dtString, 21);
    Name->Required = NameRequired;
    Name->ReadOnly = NameReadOnly;
    AddTestField(Fields(), "AGE", dtInteger, 4)->Length = AgeLength;
    TFieldDesc* Score = AddTestField(Fields(), "SCORE", dtFloat, 8);
    Score->Length = ScoreLength;
    Score->Scale = ScoreScale;
    AddTestField(Fields(), "DOC", dtBlob, sizeof(TBlob*));
  }

  bool NameRequired = false;
  bool NameReadOnly = false;
  std::uint16_t AgeLength = 0;
  std::uint16_t ScoreLength = 0;
  std::uint16_t ScoreScale = 0;
};

class TPeopleDataSet : public TMemDataSet {
public:
  TPeopleDataSet() : TMemDataSet(nullptr) { SetIRecordSet(std::make_unique<TPeopleStore>()); }

  TPeopleStore& Store() { return static_cast<TPeopleStore&>(*Data()); }

  // "append Ana", "update Bia (was Ana)", "delete Ana": the writes asked for, with
  // the values the dataset shows the write.
  std::vector<std::string> Writes;
  // The next writes raise EDatabaseError while above 0, counting down.
  int Failures = 0;
  // What the writes answer: false when the dataset had no statement for the change.
  bool Handled = true;

  using TMemDataSet::BookmarkOfs;
  using TMemDataSet::GetFieldType;
  using TMemDataSet::RecBufSize;
  using TMemDataSet::RecInfoOfs;

  std::string Name() { return FieldByName("NAME")->AsString(); }
  // The names of the records in order; leaves the dataset on the last one.
  std::vector<std::string> Names() {
    std::vector<std::string> Result;
    for (First(); !Eof(); Next())
      Result.push_back(Name());
    return Result;
  }
  void Add(const std::string& Name, int Age = 0) { AppendRecord({Variant(Name), Variant(Age)}); }
  void GoTo(const std::string& Name) {
    for (First(); !Eof(); Next())
      if (this->Name() == Name) return;
    FAIL() << "no record " << Name;
  }

protected:
  bool PerformAppend() override { return Write("append " + Name()); }
  bool PerformUpdate() override {
    return Write("update " + Name() + " (was " + FieldByName("NAME")->OldValue().AsString() + ")");
  }
  bool PerformDelete() override { return Write("delete " + Name()); }

private:
  bool Write(const std::string& What) {
    Writes.push_back(What);
    if (Failures > 0) {
      --Failures;
      throw EDatabaseError("write refused");
    }
    return Handled;
  }
};
