#pragma once
// A TMemData of three fields (NAME string, ID integer, DOC blob) driven the
// way the dataset drives it, with read access to its list for the tests of the
// record list and of cached updates.

#include "dataaccess/core/MemData.h"
#include "tests/dacore/LooseRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class TTestRecordStore : public TMemData {
public:
  static constexpr int NameNo = 1, IdNo = 2, DocNo = 3;
  static constexpr std::uint32_t NameSize = 21;

  TTestRecordStore() { Open(); }

  void InternalInitFields() override {
    AddField("NAME", dtString, NameSize);
    AddField("ID", dtInteger, 4);
    AddField("DOC", dtBlob, sizeof(TBlob*));
  }

  // Builds a new record as the dataset does (fresh blob) and hands it to
  // InsertRecord, or AppendRecord when Append is set.
  void Add(const std::string& Name, const std::string& Doc = "", bool Append = true) {
    TRecBuf Rec(*this);
    InitRecord(Rec.Get());
    CreateComplexFields(Rec.Get(), true);
    PutName(Rec.Get(), Name);
    std::int32_t Id = ++FLastId;
    PutField(IdNo, Rec.Get(), &Id);
    if (!Doc.empty()) WriteBlob(DocNo, Rec.Get(), 0, static_cast<std::uint32_t>(Doc.size()), Doc.data());
    try {
      if (Append)
        AppendRecord(Rec.Get());
      else
        InsertRecord(Rec.Get());
    } catch (...) {
      FreeComplexFields(Rec.Get(), true);
      throw;
    }
    if (RefuseAppend) FreeComplexFields(Rec.Get(), true);
  }
  void InsertBeforeCurrent(const std::string& Name) { Add(Name, "", false); }

  // Edits the current record through EditRecord and PostRecord.
  void Edit(const std::string& Name) {
    TRecBuf Rec(*this);
    GetRecord(Rec.Get());
    EditRecord(Rec.Get());
    PutName(Rec.Get(), Name);
    PostRecord(Rec.Get());
  }
  // Replaces the document of the current record.
  void EditDoc(const std::string& Doc) {
    TRecBuf Rec(*this);
    GetRecord(Rec.Get());
    EditRecord(Rec.Get());
    TruncateBlob(DocNo, Rec.Get(), 0);
    WriteBlob(DocNo, Rec.Get(), 0, static_cast<std::uint32_t>(Doc.size()), Doc.data());
    PostRecord(Rec.Get());
  }

  // The current record's name and document; "" without a current record.
  std::string Name() {
    TRecBuf Rec(*this);
    GetRecord(Rec.Get());
    return NameIn(Rec.Get());
  }
  std::string Doc() {
    TRecBuf Rec(*this);
    GetRecord(Rec.Get());
    TBlob* Blob = GetBlob(DocNo, Rec.Get());
    return Blob ? Blob->AsString() : "";
  }
  std::string NameIn(void* RecBuf) {
    char Name[NameSize] = {};
    bool IsBlank;
    GetField(NameNo, RecBuf, Name, IsBlank);
    return Name;
  }
  static std::string NameAt(const TItemHeader* Item) { return ItemRecord(Item); }

  // Moves to the record of that name by record number.
  void GoTo(const std::string& Name) {
    std::vector<std::string> All = Visible();
    auto Found = std::find(All.begin(), All.end(), Name);
    ASSERT_NE(Found, All.end()) << Name;
    SetRecordNo(static_cast<std::int32_t>(Found - All.begin() + 1));
  }

  // The names of the visible records in order. Walks both ways and checks on
  // the way that the record numbers run from 1 and that RecordCount counts
  // exactly the records walked.
  std::vector<std::string> Visible() {
    std::vector<std::string> Names;
    TRecBuf Rec(*this);
    SetToBegin();
    for (GetNextRecord(Rec.Get()); !GetEOF(); GetNextRecord(Rec.Get())) {
      Names.push_back(NameIn(Rec.Get()));
      EXPECT_EQ(GetRecordNo(), static_cast<std::int32_t>(Names.size())) << Names.back();
    }
    EXPECT_EQ(GetRecordCount(), static_cast<std::int32_t>(Names.size()));
    std::vector<std::string> Backward;
    SetToEnd();
    for (GetPriorRecord(Rec.Get()); !GetBOF(); GetPriorRecord(Rec.Get()))
      Backward.insert(Backward.begin(), NameIn(Rec.Get()));
    EXPECT_EQ(Backward, Names);
    return Names;
  }

  // The names of the records in the update list, in its order.
  std::vector<std::string> UpdateList() const {
    std::vector<std::string> Names;
    for (const TUpdateNode* Node = FFirstUpdate; Node; Node = Node->Next)
      Names.push_back(NameAt(Node->Item));
    return Names;
  }

  int BlockCount() const {
    int Count = 0;
    for (const TBlockHeader* Block = FBlockManager->FirstBlock(); Block; Block = Block->Next)
      ++Count;
    return Count;
  }

  TItemHeader* FirstItem() const { return FFirstItem; }
  TItemHeader* CurrentItem() const { return FCurrentItem; }
  std::int32_t RecNoOffset() const { return FRecNoOffset; }
  using TMemData::FilterUpdated;

  // Answers DoOnAppend with false instead of writing when set.
  bool RefuseAppend = false;
  bool DoOnAppend(void* RecBuf) override { return !RefuseAppend && TMemData::DoOnAppend(RecBuf); }

private:
  void AddField(const char* Name, std::uint16_t DataType, std::uint32_t Size) {
    AddTestField(Fields(), Name, DataType, Size);
  }

  void PutName(void* RecBuf, const std::string& Name) {
    char Value[NameSize] = {};
    std::strncpy(Value, Name.c_str(), NameSize - 1);
    PutField(NameNo, RecBuf, Value);
  }

  std::int32_t FLastId = 0;
};
