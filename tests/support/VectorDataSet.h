/*
 * Keeps a table in memory for TDataSet to browse and edit. AddColumn declares the columns and
 * AddRow packs values into byte rows through Encode. TDataSet then drives the protected hooks:
 * GetRecord copies rows into its buffers, InternalPost and the other hooks change FRows, and
 * Locate and the bookmarks find rows by their ids. FCursor is the position that all of these hooks
 * read and move. Add every column before the first row, because AddRow lays out the offsets from
 * the columns present at that moment.
 */
#pragma once
// A test double: a dataset over rows kept in a vector, implementing the buffer hooks
// as simply as possible so that tests exercise TDataSet, fields and links, and the
// data-aware controls and windows over them without a database.
//
// Record buffer: per column one has-value byte and the column's bytes in the form
// fields exchange (Fields.h), then
// the calculated area, then the row id (4 bytes, also the bookmark) and the bookmark
// flag (1 byte). The cursor is an index into the rows: -1 before the first, Count()
// after the last. Filtering by OnFilterRecord happens in GetRecord.

#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"

#include <cstring>
#include <string>
#include <vector>

class VectorDataSet : public TDataSet {
public:
  explicit VectorDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) {}
  // Close is called here so that InternalClose, which this class overrides, still runs while the
  // derived object exists; the base destructor could not reach it.
  ~VectorDataSet() override {
    Destroying();
    Close();
  }

  void AddColumn(const std::string& Name, TFieldType Type, int Size = 0, bool Required = false) {
    // The offset is left at 0 here; Layout fills it in.
    FColumns.push_back({Name, Type, Size, Required, 0});
  }

  // Values fill the columns in order, and any column without a value stays null because its
  // has-value byte is zeroed. Ids come from FNextId, which starts at 1 and only grows, so a
  // deleted row's id is never given out again.
  void AddRow(const std::vector<Variant>& Values) {
    Layout();
    std::vector<std::uint8_t> data(static_cast<std::size_t>(FRecordSize), 0);
    for (std::size_t c = 0; c < Values.size(); ++c)
      Encode(data.data(), c, Values[c]);
    FRows.push_back({FNextId++, std::move(data)});
  }

  int RowCount() const { return static_cast<int>(FRows.size()); }
  // Reads the stored row rather than the active buffer, so an edit that has not been posted does
  // not show here. A bad row index throws std::out_of_range from at(), and an unknown column
  // throws EDatabaseError.
  Variant Cell(int Row, const std::string& Column) const {
    return Decode(FRows.at(static_cast<std::size_t>(Row)).Data.data(), ColumnIndex(Column));
  }
  void SetCell(int Row, const std::string& Column, const Variant& Value) {
    Encode(FRows.at(static_cast<std::size_t>(Row)).Data.data(), ColumnIndex(Column), Value);
  }

  // Each hook raises EDatabaseError while its counter is above 0, counting down.
  int EditFailures = 0;
  int PostFailures = 0;
  int DeleteFailures = 0;
  bool ReadOnly = false;
  // Records copied into buffers by GetRecord.
  int Fetches = 0;

  using TDataSet::InternalHandleException;

  // Searches in storage order and ignores any filter. Returns the result column of the first row
  // whose key compares equal, or Null when no row matches.
  Variant Lookup(const std::string& KeyFields, const Variant& KeyValues,
                 const std::string& ResultFields) override {
    std::size_t key = ColumnIndex(KeyFields);
    std::size_t result = ColumnIndex(ResultFields);
    for (const Row& row : FRows)
      if (Decode(row.Data.data(), key) == KeyValues) return Decode(row.Data.data(), result);
    return Null();
  }

  // Exact matches of one column only.
  bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions) override {
    // The search options are ignored. On a match the cursor moves through the row's 4-byte id,
    // which is its bookmark.
    CheckBrowseMode();
    std::size_t key = ColumnIndex(KeyFields);
    for (const Row& row : FRows) {
      if (!(Decode(row.Data.data(), key) == KeyValues)) continue;
      TDataSetBookmark bookmark(4);
      std::memcpy(bookmark.data(), &row.Id, 4);
      GotoBookmark(bookmark);
      return true;
    }
    return false;
  }

  // Returns false when the current state selects no buffer or the has-value byte is 0. With a null
  // Buffer it only reports whether the field has a value.
  bool GetFieldData(TField* Field, void* Buffer) override {
    std::uint8_t* value = ValueOf(Field);
    if (!value || value[0] == 0) return false;
    if (Buffer) std::memcpy(Buffer, value + 1, static_cast<std::size_t>(Field->DataSize()));
    return true;
  }
  using TDataSet::GetFieldData;

  // Persistent fields (FieldNo 1 or more) are refused in dsCalcFields, are checked for ReadOnly
  // except while filtering, and are validated. Calculated fields skip those checks. deFieldChange
  // is raised only for a real edit or insert.
  void SetFieldData(TField* Field, const void* Buffer) override {
    TDataSetState state = State();
    if (state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsFilter &&
        state != dsNewValue)
      DatabaseError("Dataset not in edit or insert mode", this);
    if (Field->FieldNo() >= 1) {
      if (state == dsCalcFields) DatabaseError("Dataset not in edit or insert mode", this);
      if (Field->ReadOnly() && state != dsFilter)
        DatabaseError(Format("Field '%s' cannot be modified", Field->DisplayName().c_str()), this);
      Field->Validate(Buffer);
    }
    std::uint8_t* value = ValueOf(Field);
    value[0] = Buffer ? 1 : 0;
    std::memset(value + 1, 0, static_cast<std::size_t>(Field->DataSize()));
    if (Buffer) std::memcpy(value + 1, Buffer, static_cast<std::size_t>(Field->DataSize()));
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
      DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
  }

  void SetFiltered(bool Value) override {
    // Moves to the first record so that the current record is one the new filter setting accepts.
    TDataSet::SetFiltered(Value);
    if (Active()) First();
  }

  // Counts every stored row, including rows the filter rejects.
  int GetRecordCount() override { return RowCount(); }
  int GetRecNo() override {
    if (!Active() || IsEmpty()) return -1;
    // The 1-based storage position of the active row's id; for example, a row at index 2 gives 3.
    return IndexOf(IdOf(ActiveBuffer())) + 1;
  }
  bool IsSequenced() override { return true; }
  bool BookmarkValid(const void* Bookmark) override { return IndexOf(IdAt(Bookmark)) >= 0; }
  // Negative when the first bookmark's row comes earlier in storage.
  int CompareBookmarks(const void* Bookmark1, const void* Bookmark2) override {
    return IndexOf(IdAt(Bookmark1)) - IndexOf(IdAt(Bookmark2));
  }

protected:
  TRecordBuffer AllocRecordBuffer() override { return new std::uint8_t[BufferSize()](); }
  void FreeRecordBuffer(TRecordBuffer& Buffer) override {
    delete[] Buffer;
    Buffer = nullptr;
  }
  int GetRecordSize() override { return FRecordSize; }

  // Example with three rows where the filter accepts only index 1: from FCursor -1, gmNext tests
  // 0, rejects it, and stops at 1. The next gmNext rejects 2, reaches 3 and sets FCursor to 3,
  // giving grEOF. gmCurrent never moves the cursor and gives grError when the row is out of range
  // or rejected.
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool) override {
    int count = RowCount();
    int index = FCursor;
    switch (GetMode) {
    case gmNext:
      for (index = std::max(FCursor + 1, 0); index < count && !Accepted(index); ++index) {
      }
      if (index >= count) {
        FCursor = count;
        return grEOF;
      }
      break;
    case gmPrior:
      for (index = std::min(FCursor, count) - 1; index >= 0 && !Accepted(index); --index) {
      }
      if (index < 0) {
        FCursor = -1;
        return grBOF;
      }
      break;
    case gmCurrent:
      if (index < 0 || index >= count || !Accepted(index)) return grError;
      break;
    }
    FCursor = index;
    ++Fetches;
    CopyRow(index, Buffer);
    SetBookmarkFlag(Buffer, bfCurrent);
    GetCalcFields(Buffer);
    return grOK;
  }

  void InternalInitRecord(TRecordBuffer Buffer) override {
    std::memset(Buffer, 0, static_cast<std::size_t>(BufferSize()));
  }
  // Zeroes only the calculated area, which follows the record bytes.
  void ClearCalcFields(TRecordBuffer Buffer) override {
    std::memset(Buffer + FRecordSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
  }

  // The bookmark is the 4-byte row id stored at InfoOffset.
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override {
    std::memcpy(Data, Buffer + InfoOffset(), 4);
  }
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override {
    std::memcpy(Buffer + InfoOffset(), Data, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override {
    return static_cast<TBookmarkFlag>(Buffer[InfoOffset() + 4]);
  }
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override {
    Buffer[InfoOffset() + 4] = static_cast<std::uint8_t>(Value);
  }
  void InternalGotoBookmark(const void* Bookmark) override {
    int index = IndexOf(IdAt(Bookmark));
    // An id that no longer exists puts the cursor after the last row.
    FCursor = index >= 0 ? index : RowCount();
  }
  void InternalSetToRecord(TRecordBuffer Buffer) override { InternalGotoBookmark(Buffer + InfoOffset()); }

  // Field defs come from the columns. The filter and old-value buffers live from here until
  // InternalClose, and the 4-byte bookmark size matches the row id.
  void InternalOpen() override {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(4);
    FFilterBuffer = AllocRecordBuffer();
    FOldBuffer = AllocRecordBuffer();
    FCursor = -1;
    FOpen = true;
  }
  void InternalClose() override {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    FreeRecordBuffer(FFilterBuffer);
    FreeRecordBuffer(FOldBuffer);
    FOpen = false;
  }
  bool IsCursorOpen() override { return FOpen; }
  void InternalInitFieldDefs() override {
    Layout();
    FieldDefs().Clear();
    for (const Column& column : FColumns)
      FieldDefs().Add(column.Name, column.Type, column.Size, column.Required);
  }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = RowCount(); }

  bool GetCanModify() override { return !ReadOnly; }
  void InternalEdit() override {
    // The failure is raised before the copy, so a refused edit leaves FOldBuffer, which serves
    // dsOldValue, untouched.
    Fail(EditFailures, "edit refused");
    CopyRow(FCursor, FOldBuffer);
  }
  // An edit replaces the row in place and keeps its id. An insert gets a new id at the cursor
  // clamped to 0..count: at EOF (cursor = count) it appends, and at BOF (-1) it goes first.
  void InternalPost() override {
    Fail(PostFailures, "post refused");
    std::vector<std::uint8_t> data(ActiveBuffer(), ActiveBuffer() + FRecordSize);
    if (State() == dsEdit) {
      FRows[static_cast<std::size_t>(FCursor)].Data = std::move(data);
      return;
    }
    int at = std::clamp(FCursor, 0, RowCount());
    FRows.insert(FRows.begin() + at, {FNextId++, std::move(data)});
    FCursor = at;
  }
  void InternalDelete() override {
    Fail(DeleteFailures, "delete refused");
    FRows.erase(FRows.begin() + FCursor);
  }
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override {
    int at = Append ? RowCount() : std::clamp(FCursor, 0, RowCount());
    FRows.insert(FRows.begin() + at, {FNextId++, std::vector<std::uint8_t>(Buffer, Buffer + FRecordSize)});
    FCursor = at;
  }

private:
  struct Column {
    std::string Name;
    TFieldType Type;
    int Size;
    bool Required;
    int Offset;
  };
  struct Row {
    int Id;
    std::vector<std::uint8_t> Data;
  };

  // A string column has one extra byte so that a value of exactly Size bytes still ends in a zero
  // for Decode.
  static int ValueSize(const Column& column) {
    switch (column.Type) {
    case ftString:
      return column.Size + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
      return 4;
    default:
      return 8;
    }
  }

  // Each column takes one has-value byte plus its value. For example, an Integer column then a
  // String(10) column get offsets 0 and 5, and FRecordSize becomes 5 + 12 = 17.
  void Layout() {
    FRecordSize = 0;
    for (Column& column : FColumns) {
      column.Offset = FRecordSize;
      FRecordSize += 1 + ValueSize(column);
    }
  }

  // Case-insensitive, and the first match wins.
  std::size_t ColumnIndex(const std::string& Name) const {
    for (std::size_t i = 0; i < FColumns.size(); ++i)
      if (SameText(FColumns[i].Name, Name)) return i;
    throw EDatabaseError("no column " + Name);
  }

  // The slot is zeroed first, so a clear Variant leaves a null and a shorter string stays
  // zero-terminated. Strings longer than Size are cut to Size bytes.
  void Encode(std::uint8_t* Record, std::size_t ColumnNo, const Variant& Value) const {
    const Column& column = FColumns[ColumnNo];
    std::uint8_t* at = Record + column.Offset;
    std::memset(at, 0, static_cast<std::size_t>(1 + ValueSize(column)));
    if (VarIsClear(Value)) return;
    at[0] = 1;
    auto put = [&](auto v) { std::memcpy(at + 1, &v, sizeof v); };
    switch (column.Type) {
    case ftString: {
      std::string text = Value.AsString();
      std::memcpy(at + 1, text.data(),
                  std::min<std::size_t>(text.size(), static_cast<std::size_t>(column.Size)));
      break;
    }
    case ftSmallint:
      put(Value.AsSmallint());
      break;
    case ftWord:
      put(Value.AsWord());
      break;
    case ftBoolean:
      put(static_cast<std::uint16_t>(Value.AsBoolean()));
      break;
    case ftInteger:
      put(Value.AsInteger());
      break;
    case ftLargeint:
      put(Value.AsInt64());
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      put(DateTimeToMSecs(Value.AsDateTime()));
      break;
    default:
      put(Value.AsDouble());
      break;
    }
  }

  // Strings are read up to the zero that Encode leaves after them.
  Variant Decode(const std::uint8_t* Record, std::size_t ColumnNo) const {
    const Column& column = FColumns[ColumnNo];
    const std::uint8_t* at = Record + column.Offset;
    if (at[0] == 0) return Null();
    auto get = [&](auto v) {
      std::memcpy(&v, at + 1, sizeof v);
      return v;
    };
    switch (column.Type) {
    case ftString:
      return Variant(std::string(reinterpret_cast<const char*>(at + 1)));
    case ftSmallint:
      return Variant(get(std::int16_t()));
    case ftWord:
      return Variant(get(std::uint16_t()));
    case ftBoolean:
      return Variant(get(std::uint16_t()) != 0);
    case ftInteger:
      return Variant(get(std::int32_t()));
    case ftLargeint:
      return Variant(static_cast<long long>(get(std::int64_t())));
    case ftDate:
    case ftTime:
    case ftDateTime:
      return Variant(MSecsToDateTime(get(double())));
    default:
      return Variant(get(double()));
    }
  }

  // The 5 extra bytes are the 4-byte row id and the 1-byte bookmark flag.
  int BufferSize() { return FRecordSize + CalcFieldsSize() + 5; }
  int InfoOffset() { return FRecordSize + CalcFieldsSize(); }
  static int IdAt(const void* Bookmark) {
    int id = 0;
    std::memcpy(&id, Bookmark, 4);
    return id;
  }
  int IdOf(TRecordBuffer Buffer) { return IdAt(Buffer + InfoOffset()); }
  int IndexOf(int Id) const {
    for (std::size_t i = 0; i < FRows.size(); ++i)
      if (FRows[i].Id == Id) return static_cast<int>(i);
    return -1;
  }

  void CopyRow(int Index, TRecordBuffer Buffer) {
    const Row& row = FRows[static_cast<std::size_t>(Index)];
    std::memcpy(Buffer, row.Data.data(), row.Data.size());
    std::memcpy(Buffer + InfoOffset(), &row.Id, 4);
  }

  // The handler runs in the dsFilter state over FFilterBuffer, so the fields it reads come from
  // the candidate row through RecordBuffer. The state is restored even when the handler throws.
  bool Accepted(int Index) {
    if (!Filtered() || !OnFilterRecord()) return true;
    CopyRow(Index, FFilterBuffer);
    TDataSetState saved = SetTempState(dsFilter);
    bool accept = true;
    try {
      OnFilterRecord()(this, accept);
    } catch (...) {
      RestoreState(saved);
      throw;
    }
    RestoreState(saved);
    return accept;
  }

  // The buffer the state selects, as the record store's dataset chooses it.
  TRecordBuffer RecordBuffer() {
    switch (State()) {
    case dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    case dsFilter:
      return FFilterBuffer;
    case dsOldValue:
      return FOldBuffer;
    default:
      return nullptr;
    }
  }

  std::uint8_t* ValueOf(TField* Field) {
    TRecordBuffer buffer = RecordBuffer();
    if (!buffer) return nullptr;
    // Calculated fields are placed by Offset within the calculated area; persistent ones by their
    // column's offset at FieldNo - 1.
    if (Field->FieldNo() < 1) return buffer + FRecordSize + Field->Offset();
    return buffer + FColumns[static_cast<std::size_t>(Field->FieldNo() - 1)].Offset;
  }

  // With PostFailures set to 2, the first two posts throw and the third goes through.
  void Fail(int& Counter, const char* Message) {
    if (Counter <= 0) return;
    --Counter;
    throw EDatabaseError(Message);
  }

  std::vector<Column> FColumns;
  std::vector<Row> FRows;
  int FRecordSize = 0;
  int FNextId = 1;
  // Shared by GetRecord, the edit hooks and the bookmark moves; it ranges from -1 to RowCount().
  int FCursor = -1;
  bool FOpen = false;
  TRecordBuffer FFilterBuffer = nullptr;
  TRecordBuffer FOldBuffer = nullptr;
};
