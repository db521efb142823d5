#pragma once
// Test record sources: a helper that adds a field descriptor, and a record
// source over a few loose record buffers for the tests that need only field
// access and the filter (its navigation and editing slots do nothing).

#include "dataaccess/core/MemData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Appends a descriptor; a string's length defaults to its size less the
// terminating zero.
inline TFieldDesc* AddTestField(TFieldDescs& Fields, const char* Name, std::uint16_t DataType,
                                std::uint32_t Size) {
  auto Field = std::make_unique<TFieldDesc>();
  Field->Name = Field->ActualName = Name;
  Field->DataType = DataType;
  Field->Size = Size;
  Field->Length = static_cast<std::uint16_t>(DataType == dtString ? Size - 1 : 0);
  Field->FieldNo = static_cast<std::uint16_t>(Fields.Count() + 1);
  return Fields.Add(std::move(Field));
}

class TLooseRecords : public TData {
public:
  ~TLooseRecords() override {
    for (void* Record : FRecords)
      FreeRecBuf(Record);
  }

  const std::vector<void*>& Records() const { return FRecords; }

  // "+" for each record the filter lets through, "-" for each it hides.
  std::string Verdicts() {
    std::string Result;
    for (void* Record : FRecords)
      Result += FilterAccepts(Record) ? '+' : '-';
    return Result;
  }

  void GetRecord(void*) override {}
  void GetNextRecord(void*) override {}
  void GetPriorRecord(void*) override {}
  void PutRecord(void*) override {}
  void AppendRecord(void*) override {}
  void InsertRecord(void*) override {}
  void UpdateRecord(void*) override {}
  void DeleteRecord() override {}

protected:
  // Opens the source (its fields come from InternalInitFields, so a subclass
  // calls this from its own constructor) and makes Count records, all null.
  void OpenWithRecords(int Count) {
    Open();
    for (int i = 0; i < Count; ++i) {
      void* Record = nullptr;
      AllocRecBuf(Record);
      FRecords.push_back(Record);
      InitRecord(Record);
    }
  }

  void AddField(const char* Name, std::uint16_t DataType, std::uint32_t Size) {
    AddTestField(Fields(), Name, DataType, Size);
  }

private:
  std::vector<void*> FRecords;
};
