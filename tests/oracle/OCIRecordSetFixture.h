#pragma once
// Record sets over the emulator's session, for each road to the server the
// tests are instantiated with (TCallRoad): a record set with read access to its record list, rows
// of SETORES made on demand, and the walk of a record set from its start.

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClassesRecordSet.h"
#include "tests/oracle/OCISessionFixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTestRecordSet : public TOCIRecordSet {
public:
  TBlockManager& BlockManager() { return *FBlockManager; }
  int BlockCount() {
    int Count = 0;
    for (TBlockHeader* Block = FBlockManager->FirstBlock(); Block; Block = Block->Next)
      ++Count;
    return Count;
  }
  TItemHeader* FirstItem() const { return FFirstItem; }
  TItemHeader* CurrentItem() const { return FCurrentItem; }
  // Items on the block manager's free list.
  int FreeItems() {
    int Count = 0;
    for (TItemHeader* Item = FBlockManager->FirstFree(); Item; Item = Item->Next)
      ++Count;
    return Count;
  }
};

class RecordSetTest : public OCISessionTest, public ::testing::WithParamInterface<TCallRoad> {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    FConnection = &ConnectedBy(GetParam());
  }

  void TearDown() override {
    OCIRowByRow = false;
    OCISessionTest::TearDown();
  }

  // Rows CODIGO First .. First + Count - 1 of SETORES, named "Setor <codigo>".
  void AddRows(int Count, int First = 1) {
    for (int Code = First; Code < First + Count; ++Code)
      Exec(*FConnection,
           "INSERT INTO SETORES VALUES (" + std::to_string(Code) + ", 'Setor " + std::to_string(Code) + "')");
  }

  std::unique_ptr<TTestRecordSet> NewRecordSet(const std::string& Sql, int FetchRows = 25) {
    auto RecordSet = std::make_unique<TTestRecordSet>();
    RecordSet->SetConnection(FConnection);
    RecordSet->SetSQL(Sql);
    RecordSet->SetProp(prFetchRows, std::int32_t{FetchRows});
    return RecordSet;
  }

  // The integer of field FieldNo of every record from the start, as the
  // dataset's moves reach them.
  static std::vector<int> Walk(TOCIRecordSet& RecordSet, int FieldNo = 1) {
    std::vector<int> Result;
    TRecBuf Record(RecordSet);
    RecordSet.SetToBegin();
    for (;;) {
      RecordSet.GetNextRecord(Record.Get());
      if (RecordSet.GetEOF()) break;
      Result.push_back(IntegerOf(RecordSet, Record.Get(), FieldNo));
    }
    return Result;
  }

  static int IntegerOf(TOCIRecordSet& RecordSet, void* Record, int FieldNo) {
    std::int32_t Value = 0;
    bool IsBlank = false;
    RecordSet.GetField(FieldNo, Record, &Value, IsBlank);
    return IsBlank ? -1 : Value;
  }

  static std::vector<int> Range(int First, int Last) {
    std::vector<int> Result;
    for (int i = First; i <= Last; ++i)
      Result.push_back(i);
    return Result;
  }

  TOCIConnection* FConnection = nullptr;
};
