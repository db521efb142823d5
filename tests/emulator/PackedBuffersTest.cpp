// Indicators, lengths and return codes a client keeps at odd addresses, as a
// record store that packs its values does: the emulator must read and write
// them without assuming alignment (a sanitizer build aborts otherwise).

#include "ObjectFixture.h"

#include <cstring>

namespace {

// Client memory whose slots all lie at odd addresses: slot i of an array
// starts at 1 + offset + i * Step, and Step is even.
constexpr ub4 Step = 6;

// Keeps 256 bytes on an 8-byte boundary and hands out addresses one byte past an even offset, so
// no sb2 or ub2 slot is aligned. For example, slot 2 of the lengths lies at 1 + 64 + 2 * 6 = 77.
class TPackedMemory {
public:
  // With this fill, a slot nobody writes does not read as 0, so a 0 indicator or code in the
  // checks must have been written by the emulator.
  TPackedMemory() { std::memset(FBytes, 0x55, sizeof FBytes); }
  void* At(std::size_t offset, std::size_t index = 0) { return FBytes + 1 + offset + index * Step; }
  // These typed pointers only go to OCI; the tests read the slots back through Read, not through
  // these pointers.
  sb2* Indicator(std::size_t offset, std::size_t index = 0) { return static_cast<sb2*>(At(offset, index)); }
  ub2* Word(std::size_t offset, std::size_t index = 0) { return static_cast<ub2*>(At(offset, index)); }

  // memcpy copies bytes, so the misaligned address is never loaded as a T.
  template <class T> T Read(std::size_t offset, std::size_t index = 0) {
    T value;
    std::memcpy(&value, At(offset, index), sizeof value);
    return value;
  }
  template <class T> void Write(std::size_t offset, std::size_t index, T value) {
    std::memcpy(At(offset, index), &value, sizeof value);
  }

private:
  alignas(8) unsigned char FBytes[256];
};

// Where the arrays lie in a TPackedMemory.
constexpr std::size_t IndicatorsAt = 0;
// The arrays start 64 bytes apart, and three 6-byte-stepped slots end within 15 bytes, so they
// never overlap; the codes end far inside the 256 bytes.
constexpr std::size_t LengthsAt = 64;
constexpr std::size_t CodesAt = 128;

} // namespace

class PackedBuffersTest : public ObjectTest {
protected:
  // Defines column 1 of stmt with its indicator, length and code arrays in
  // memory, each element Step bytes from the last.
  void DefinePacked(OCIStmt* stmt, void* value, sb4 size, ub2 dty, TPackedMemory& memory) {
    OCIDefine* define = nullptr;
    ASSERT_EQ(OCIDefineByPos(stmt, &define, FError, 1, value, size, dty, memory.Indicator(IndicatorsAt),
                             memory.Word(LengthsAt), memory.Word(CodesAt), 0),
              OCI_SUCCESS)
        << ErrorText();
    // The value skip is size because the values themselves are contiguous, while indicators,
    // lengths and codes each advance Step bytes per row.
    ASSERT_EQ(OCIDefineArrayOfStruct(define, FError, static_cast<ub4>(size), Step, Step, Step), OCI_SUCCESS)
        << ErrorText();
  }
};

TEST_F(PackedBuffersTest, ColumnDefinesReportEachRowIntoPackedArrays) {
  Run(FLogon, "CREATE TABLE NAMES (ID NUMBER(3), NAME VARCHAR2(10))");
  Run(FLogon, "INSERT INTO NAMES VALUES (1, 'abc')");
  Run(FLogon, "INSERT INTO NAMES VALUES (2, NULL)");
  Run(FLogon, "INSERT INTO NAMES VALUES (3, 'abcdefghij')");
  OCIStmt* stmt = Prepare("SELECT NAME FROM NAMES ORDER BY ID");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  TPackedMemory memory;
  // Each value has 5 bytes, so row 3's 'abcdefghij' cannot fit and is cut.
  char values[3][5] = {};
  DefinePacked(stmt, values, sizeof values[0], SQLT_CHR, memory);
  // All three rows come in one fetch, and the NULL and the cut value make it return
  // OCI_SUCCESS_WITH_INFO rather than OCI_SUCCESS.
  EXPECT_EQ(OCIStmtFetch(stmt, FError, 3, OCI_FETCH_NEXT, 0), OCI_SUCCESS_WITH_INFO);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);

  // The NULL and the cut value give the codes of ORA-01405 and ORA-01406;
  // the cut value's indicator holds its whole length.
  const sb2 indicators[] = {0, -1, 10};
  const ub2 lengths[] = {3, 0, 5};
  const ub2 codes[] = {0, 1405, 1406};
  for (std::size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(memory.Read<sb2>(IndicatorsAt, row), indicators[row]);
    EXPECT_EQ(memory.Read<ub2>(LengthsAt, row), lengths[row]);
    EXPECT_EQ(memory.Read<ub2>(CodesAt, row), codes[row]);
  }
}

TEST_F(PackedBuffersTest, LocatorCursorAndObjectDefinesSetAPackedIndicator) {
  // Every column holds NULL, so each locator and object define must report -1, while the CURSOR
  // expression yields a statement, reported as 0.
  Run(FLogon, "CREATE TABLE HOLDERS (BODY CLOB, PICTURE BFILE, HOME ADDR_T)");
  Run(FLogon, "INSERT INTO HOLDERS VALUES (NULL, NULL, NULL)");
  OCILobLocator* lob = nullptr;
  OCILobLocator* file = nullptr;
  // The locators and the cursor handle are allocated once and reused by every case; each define
  // gets the address of the handle pointer and the size of a pointer.
  ASSERT_EQ(OCIDescriptorAlloc(FEnv, reinterpret_cast<void**>(&lob), OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
  ASSERT_EQ(OCIDescriptorAlloc(FEnv, reinterpret_cast<void**>(&file), OCI_DTYPE_FILE, 0, nullptr), OCI_SUCCESS);
  OCIStmt* cursor = nullptr;
  ASSERT_EQ(OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&cursor), OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
  void* home = nullptr;

  struct TCase {
    const char* Sql;
    ub2 Dty;
    void* Value;
    sb2 Indicator;
  };
  const TCase cases[] = {
      {"SELECT BODY FROM HOLDERS", SQLT_CLOB, &lob, -1},
      {"SELECT PICTURE FROM HOLDERS", SQLT_BFILEE, &file, -1},
      {"SELECT HOME FROM HOLDERS", SQLT_NTY, nullptr, -1},
      {"SELECT CURSOR(SELECT 1 FROM DUAL) FROM DUAL", SQLT_RSET, &cursor, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    OCIStmt* stmt = Prepare(c.Sql);
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    // Each case gets fresh memory, so an indicator written by an earlier case cannot make this one
    // pass.
    TPackedMemory memory;
    OCIDefine* define = nullptr;
    // The object column has no value buffer and size 0; OCIDefineObject then gives it &home.
    ASSERT_EQ(OCIDefineByPos(stmt, &define, FError, 1, c.Value, c.Value ? sb4{sizeof(void*)} : 0, c.Dty,
                             memory.Indicator(IndicatorsAt), memory.Word(LengthsAt), memory.Word(CodesAt), 0),
              OCI_SUCCESS)
        << ErrorText();
    if (c.Dty == SQLT_NTY) {
      ASSERT_EQ(OCIDefineObject(define, FError, Type("ADDR_T"), &home, nullptr, nullptr, nullptr), OCI_SUCCESS)
          << ErrorText();
    }
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
    EXPECT_EQ(memory.Read<sb2>(IndicatorsAt), c.Indicator);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
  OCIHandleFree(cursor, OCI_HTYPE_STMT);
  OCIDescriptorFree(file, OCI_DTYPE_FILE);
  OCIDescriptorFree(lob, OCI_DTYPE_LOB);
}

TEST_F(PackedBuffersTest, BindsReadAndReturnThroughPackedArrays) {
  Run(FLogon, "CREATE TABLE NAMES (ID NUMBER(3), NAME VARCHAR2(10))");
  OCIStmt* insert = Prepare("INSERT INTO NAMES VALUES (:I, :N)");
  TPackedMemory memory;
  // Row 0 has 4 bytes but its length slot says 2, so only "xy" is inserted; row 1's indicator of
  // -1 makes it NULL whatever its bytes.
  char names[2][4] = {{'x', 'y', 'z', 'w'}, {}};
  std::int32_t ids[2] = {1, 2};
  memory.Write<sb2>(IndicatorsAt, 0, 0);
  memory.Write<sb2>(IndicatorsAt, 1, -1);
  memory.Write<ub2>(LengthsAt, 0, 2);
  OCIBind* id = nullptr;
  ASSERT_EQ(OCIBindByName(insert, &id, FError, Text(":I"), 2, ids, sizeof ids[0], SQLT_INT, nullptr, nullptr,
                          nullptr, 0, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  OCIBind* name = nullptr;
  ASSERT_EQ(OCIBindByName(insert, &name, FError, Text(":N"), 2, names, sizeof names[0], SQLT_CHR,
                          memory.Indicator(IndicatorsAt), memory.Word(LengthsAt), nullptr, 0, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  // Values step 4 bytes, and indicators and lengths step Step; with 0 for the codes, no return
  // codes are used.
  ASSERT_EQ(OCIBindArrayOfStruct(name, FError, sizeof names[0], Step, Step, 0), OCI_SUCCESS);
  // With 2 iterations, one execute inserts both rows, reading each row's indicator and length from
  // its packed slot.
  EXPECT_EQ(OCIStmtExecute(FLogon.Service, insert, FError, 2, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
      << ErrorText();
  OCIHandleFree(insert, OCI_HTYPE_STMT);
  EXPECT_EQ(Answer(FLogon, "SELECT ID, NAME FROM NAMES ORDER BY ID"), "1|xy;2|<null>");

  // A block's output and a cursor it opens.
  OCIStmt* block = Prepare("BEGIN :S := NULL; :T := 'abc'; OPEN :C FOR SELECT 1 FROM DUAL; END;");
  TPackedMemory outputs;
  char texts[2][8] = {};
  OCIStmt* cursor = nullptr;
  ASSERT_EQ(OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&cursor), OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
  // :S and :T use indicator and length slots 0 and 1, and the cursor uses indicator slot 2.
  const char* placeholders[] = {":S", ":T"};
  for (std::size_t i = 0; i < 2; ++i) {
    OCIBind* bind = nullptr;
    ASSERT_EQ(OCIBindByName(block, &bind, FError, Text(placeholders[i]), 2, texts[i], sizeof texts[i], SQLT_STR,
                            outputs.Indicator(IndicatorsAt, i), outputs.Word(LengthsAt, i), nullptr, 0, nullptr,
                            OCI_DEFAULT),
              OCI_SUCCESS);
  }
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(block, &bind, FError, Text(":C"), 2, &cursor, sizeof cursor, SQLT_RSET,
                          outputs.Indicator(IndicatorsAt, 2), nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  EXPECT_EQ(Execute(FLogon, block), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(block, OCI_HTYPE_STMT);
  OCIHandleFree(cursor, OCI_HTYPE_STMT);
  // :S was assigned NULL, so -1; :T got "abc" with the NUL that SQLT_STR writes; the cursor was
  // opened, so 0.
  EXPECT_EQ(outputs.Read<sb2>(IndicatorsAt, 0), -1);
  EXPECT_EQ(outputs.Read<sb2>(IndicatorsAt, 1), 0);
  EXPECT_STREQ(texts[1], "abc");
  EXPECT_EQ(outputs.Read<sb2>(IndicatorsAt, 2), 0);
}
