/*
 * Tests the streams that a memory dataset gives out over blob and memo fields. The fixture opens a
 * dataset of two records and stands on the first. That record holds 100 distinct-looking bytes in
 * DOC and "memo" in NOTE, while the second record leaves both null. Each test asks the dataset for
 * a stream in a given mode and checks reading and seeking. It also checks the edit and read-only
 * rules applied when the stream is made, and when the change event fires and the field's modified
 * mark is set and cleared.
 */
#include "dataaccess/core/MemDS.h"
#include "tests/dacore/LooseRecords.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Record layout for the tests: a 21-byte NAME string, a DOC blob and a NOTE memo.
class TDocsStore : public TMemData {
public:
  void InternalInitFields() override {
    AddTestField(Fields(), "NAME", dtString, 21);
    // Blob and memo fields are given a pointer-sized slot in the record buffer, sizeof(TBlob*),
    // rather than room for their contents.
    AddTestField(Fields(), "DOC", dtBlob, sizeof(TBlob*));
    AddTestField(Fields(), "NOTE", dtMemo, sizeof(TBlob*));
  }
};

class TDocs : public TMemDataSet {
public:
  // The dataset takes ownership of the store through the unique_ptr and reads its field layout
  // from it.
  TDocs() : TMemDataSet(nullptr) { SetIRecordSet(std::make_unique<TDocsStore>()); }
};

// 100 bytes that differ from their neighbours, so that a read from the wrong
// place shows.
const std::string Hundred = [] {
  std::string Text;
  // i % 26 cycles 'a' to 'z', so Hundred[27] is 'b' and Hundred[90] is 'm'.
  for (int i = 0; i < 100; ++i)
    Text.push_back(static_cast<char>('a' + i % 26));
  return Text;
}();

class BlobStreams : public testing::Test {
protected:
  void SetUp() override {
    Docs.Open();
    Docs.AppendRecord({"first", Hundred, "memo"});
    // Only NAME is given, so DOC and NOTE of the second record stay null, which CarryAMemoAsText
    // relies on.
    Docs.AppendRecord({"second"});
    // Moves back to the record holding the 100 bytes, so every test starts there.
    Docs.First();
  }

  TBlobField* Field(const char* Name = "DOC") { return static_cast<TBlobField*>(Docs.FieldByName(Name)); }
  std::unique_ptr<TStream> Stream(TBlobStreamMode Mode, const char* Name = "DOC") {
    return Docs.CreateBlobStream(Field(Name), Mode);
  }
  static std::string ReadAll(TStream& Stream) {
    // Rewinds before reading, so the result is the whole blob wherever the stream stood, and the
    // read leaves the position at the end.
    std::string Bytes(static_cast<std::size_t>(Stream.Size()), '\0');
    Stream.SetPosition(0);
    Stream.ReadBuffer(Bytes.data(), Stream.Size());
    return Bytes;
  }

  TDocs Docs;
};

TEST_F(BlobStreams, ReadsNeverCopyMoreThanAskedNorPastTheEnd) {
  std::unique_ptr<TStream> S = Stream(bmRead);
  EXPECT_EQ(S->Size(), 100);
  std::string Buffer(120, '#');
  // A count of 0 or below copies nothing here, unlike TBlob::Read, where a count of 0 reads to the
  // end.
  EXPECT_EQ(S->Read(Buffer.data(), 0), 0);
  EXPECT_EQ(S->Read(Buffer.data(), -1), 0);
  EXPECT_EQ(Buffer, std::string(120, '#')) << "a count of 0 is no request to read to the end";

  EXPECT_EQ(S->Read(Buffer.data(), 30), 30);
  EXPECT_EQ(Buffer.substr(0, 31), Hundred.substr(0, 30) + "#");
  EXPECT_EQ(S->Position(), 30);

  Buffer.assign(120, '#');
  S->SetPosition(90);
  // From position 90, a request for 50 bytes copies only the 10 that remain, and the '#' after
  // them shows nothing more was written.
  EXPECT_EQ(S->Read(Buffer.data(), 50), 10);
  EXPECT_EQ(Buffer.substr(0, 11), Hundred.substr(90) + "#");
  EXPECT_EQ(S->Position(), 100);
  EXPECT_EQ(S->Read(Buffer.data(), 10), 0);

  S->SetPosition(150);
  EXPECT_EQ(S->Read(Buffer.data(), 10), 0);
  // A negative position is kept as set, but a read from it moves nothing.
  S->SetPosition(-5);
  EXPECT_EQ(S->Read(Buffer.data(), 10), 0);
  EXPECT_EQ(S->Position(), -5);
}

TEST_F(BlobStreams, SeeksFromEachOrigin) {
  struct SeekCase {
    std::int64_t Offset;
    TSeekOrigin Origin;
    std::int64_t Position;
  };
  // Each seek starts from position 10: 5 from the current position gives 15, -3 gives 7, 0 from
  // the end gives 100, where the read yields no byte, and -10 gives 90.
  const SeekCase Cases[] = {
      {5, soBeginning, 5}, {5, soCurrent, 15}, {-3, soCurrent, 7}, {0, soEnd, 100}, {-10, soEnd, 90},
  };
  std::unique_ptr<TStream> S = Stream(bmRead);
  for (const SeekCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Offset << " from origin " << Case.Origin);
    S->SetPosition(10);
    EXPECT_EQ(S->Seek(Case.Offset, Case.Origin), Case.Position);
    char Byte = '#';
    EXPECT_EQ(S->Read(&Byte, 1), Case.Position < 100 ? 1 : 0);
    if (Case.Position < 100) {
      EXPECT_EQ(Byte, Hundred[static_cast<std::size_t>(Case.Position)]);
    }
  }
}

TEST_F(BlobStreams, WritingNeedsAnEditOfAWritableField) {
  struct CreateCase {
    bool Editing;
    TBlobStreamMode Mode;
    bool ReadOnly;
    std::string Message;
  };
  // A write mode outside an edit fails whatever the read-only flag, and a read-only field may
  // still be read in an edit but not written.
  const CreateCase Cases[] = {
      {false, bmRead, false, "no exception"},
      {false, bmWrite, false, "Dataset not in edit or insert mode"},
      {false, bmReadWrite, false, "Dataset not in edit or insert mode"},
      {true, bmReadWrite, false, "no exception"},
      {true, bmRead, true, "no exception"},
      {true, bmWrite, true, "Field 'DOC' cannot be modified"},
  };
  for (const CreateCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << "editing " << Case.Editing << ", mode " << Case.Mode << ", read-only "
                                    << Case.ReadOnly);
    Field()->SetReadOnly(Case.ReadOnly);
    if (Case.Editing) Docs.Edit();
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Stream(Case.Mode); }), Case.Message);
    // Each case ends browsing with the read-only flag cleared, and the blob still holds all 100
    // bytes, so a refused or unused stream changed nothing.
    Docs.Cancel();
    Field()->SetReadOnly(false);
    EXPECT_EQ(Field()->AsString(), Hundred);
  }
}

TEST_F(BlobStreams, CannotBeMadeWhileTheFilterLooksAtARecord) {
  std::string Message;
  Docs.SetOnFilterRecord([&](TDataSet*, bool& Accept) {
    Message = MessageOf<EDatabaseError>([&] { Stream(bmRead); });
    Accept = true;
  });
  // Turning the filter on runs the handler over the records, and each stream attempt from inside
  // it is refused.
  Docs.SetFiltered(true);
  EXPECT_EQ(Message, "Cannot access field 'DOC' in a filter");
}

TEST_F(BlobStreams, WriteModeEmptiesTheBlobAtOnceAndFreeingReportsTheChange) {
  int Changes = 0;
  Field()->OnChange = [&](TField*) { ++Changes; };
  // Making and at once freeing a read stream fires no OnChange.
  Stream(bmRead).reset();
  EXPECT_EQ(Changes, 0) << "reading changes nothing";
  EXPECT_FALSE(Field()->Modified());

  Docs.Edit();
  {
    // Write mode empties the blob as soon as the stream is made, leaving the field null, but the
    // change event waits until the stream is freed at the end of this block.
    std::unique_ptr<TStream> S = Stream(bmWrite);
    EXPECT_EQ(S->Size(), 0);
    EXPECT_TRUE(Field()->IsNull());
    EXPECT_EQ(Changes, 0) << "reported when the stream goes, not before";
  }
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Field()->Modified());
  EXPECT_TRUE(Docs.Modified());
  Docs.Cancel();
  EXPECT_EQ(Field()->AsString(), Hundred);
  EXPECT_FALSE(Field()->Modified()) << "the change ended with the edit";
  // After the cancel the dataset is browsing again, so write mode is refused and the blob stays
  // restored.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Stream(bmWrite); }), "Dataset not in edit or insert mode");
  EXPECT_EQ(Field()->AsString(), Hundred);
}

TEST_F(BlobStreams, ReadWriteModeEditsTheBlobAndTruncatesAtThePosition) {
  int Changes = 0;
  Field()->OnChange = [&](TField*) { ++Changes; };
  Docs.Edit();
  {
    std::unique_ptr<TStream> S = Stream(bmReadWrite);
    EXPECT_EQ(ReadAll(*S), Hundred);
    S->SetPosition(0);
    S->WriteBuffer("hello", 5);
    EXPECT_EQ(ReadAll(*S), "hello" + Hundred.substr(5));
    S->SetPosition(5);
    // Cuts the blob at the stream position, leaving "hello".
    static_cast<TBlobStream&>(*S).Truncate();
    EXPECT_EQ(S->Size(), 5);
    S->Seek(0, soEnd);
    S->WriteBuffer(" world", 6);
    S->Seek(-5, soEnd);
    S->WriteBuffer("WORLD", 5);
    // A seek 3 past the 11-byte end gives position 14, yet the "!" lands at offset 11, so the blob
    // reads "hello WORLD!".
    S->Seek(3, soEnd);
    S->WriteBuffer("!", 1);
    EXPECT_EQ(ReadAll(*S), "hello WORLD!") << "a blob has no gaps";
  }
  // Many writes through one stream count as a single change.
  EXPECT_EQ(Changes, 1);
  Docs.Post();
  EXPECT_EQ(Field()->AsString(), "hello WORLD!");
}

TEST_F(BlobStreams, CarryAMemoAsText) {
  TField* Note = Field("NOTE");
  EXPECT_EQ(Note->AsString(), "memo");
  Docs.Edit();
  // Non-ASCII text comes back through the memo stream byte for byte.
  Note->SetAsString("Olá, mundo");
  Docs.Post();
  std::unique_ptr<TStream> S = Stream(bmRead, "NOTE");
  EXPECT_EQ(ReadAll(*S), "Olá, mundo");
  EXPECT_EQ(Note->AsString(), "Olá, mundo");

  Docs.Next();
  EXPECT_TRUE(Note->IsNull());
  // A null memo gives a stream of size 0.
  EXPECT_EQ(Stream(bmRead, "NOTE")->Size(), 0);
}

// However a blob came to be marked written, the mark ends with the record's changes.
TEST_F(BlobStreams, AWriteMarkEndsWithTheRecordHoweverItWasMade) {
  Docs.Edit();
  Field()->SetModified(true);
  Docs.Post();
  EXPECT_FALSE(Field()->Modified()) << "marked by a caller, ended by the post";

  Docs.Close();
  // The field is marked modified before it joins the closed dataset, and the open that follows
  // clears the mark.
  TBlobField Loose(nullptr);
  Loose.SetFieldName("DOC");
  Loose.SetModified(true);
  Loose.SetDataSet(&Docs);
  Docs.Open();
  EXPECT_FALSE(Loose.Modified()) << "marked outside the dataset, ended by the open";
}

// With no record present, even a write-mode stream can be made outside an edit, and it is empty,
// so Write and Read both move 0 bytes.
TEST(BlobStreamsWithoutRecord, ReadAndWriteNothing) {
  TDocs Docs;
  Docs.Open();
  std::unique_ptr<TStream> S = Docs.CreateBlobStream(Docs.FieldByName("DOC"), bmWrite);
  EXPECT_EQ(S->Size(), 0);
  char Byte = 'x';
  EXPECT_EQ(S->Write(&Byte, 1), 0);
  EXPECT_EQ(S->Read(&Byte, 1), 0);
}

} // namespace
