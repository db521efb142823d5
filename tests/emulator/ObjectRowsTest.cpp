// Object values between the client's instances and the rows of tables: bound
// instances inserted, block fetches into the layer's instances, REFs pinned,
// and changes of pinned objects flushed into their rows.

#include "ObjectFixture.h"

#include <array>
#include <thread>

namespace {

class ObjectRowsTest : public ObjectTest {
protected:
  void SetUp() override {
    // The base setup has to run first: the two CREATE TABLE statements name PERSON_T and ADDR_T,
    // so they can only succeed once those types exist.
    ObjectTest::SetUp();
    Run(FLogon, "CREATE TABLE PEOPLE OF PERSON_T");
    Run(FLogon, "CREATE TABLE HOMES (ID NUMBER, PLACE ADDR_T)");
  }

  // An ADDR_T instance, not null, with both attributes set.
  void* Address(const std::string& street, int no) {
    void* address = New("ADDR_T");
    const OCINumber number = Number(no);
    EXPECT_EQ(SetAttr(address, "ADDR_T", {"STREET"}, OCI_IND_NOTNULL, String(street)), OCI_SUCCESS);
    // A fresh instance from New counts as NULL as a whole (the second insert in
    // BoundInstancesAreInsertedAndUpdated relies on that), so after both attributes the top-level
    // indicator is also set NOT NULL, or the row would still get NULL.
    EXPECT_EQ(SetAttr(address, "ADDR_T", {"NO"}, OCI_IND_NOTNULL, &number), OCI_SUCCESS);
    *static_cast<OCIInd*>(Indicators(address)) = OCI_IND_NOTNULL;
    return address;
  }

  // Executes a statement with one object bound as :P, as the layer binds it.
  sword ExecuteWith(const std::string& sql, const std::string& typeName, void* instance) {
    OCIStmt* stmt = Prepare(sql);
    OCIBind* bind = nullptr;
    // Bound by name as SQLT_NTY with no buffer, a null value pointer and a size of 0: for a named
    // type the value is supplied by OCIBindObject below.
    EXPECT_EQ(OCIBindByName(stmt, &bind, FError, Text(":P"), 2, nullptr, 0, SQLT_NTY, nullptr, nullptr,
                            nullptr, 0, nullptr, 0),
              OCI_SUCCESS)
        << ErrorText();
    // With no instance there is no indicator struct either; both pointers then go to OCIBindObject
    // as nullptr, and the column receives NULL.
    void* indicators = instance == nullptr ? nullptr : Indicators(instance);
    // The bind is given the addresses of the locals instance and indicators, so the execute has to
    // happen inside this function, before they go out of scope.
    EXPECT_EQ(OCIBindObject(bind, FError, Type(typeName), &instance, nullptr, &indicators, nullptr),
              OCI_SUCCESS)
        << ErrorText();
    // The statement is freed whatever the status, and the status is returned so a caller can
    // expect OCI_ERROR and then read ErrorCode().
    const sword status = Execute(FLogon, stmt);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  }

  // Maps a NULL STREET to the text "<null>", so a comparison can tell a NULL attribute from a
  // street that was read.
  std::string Street(void* address) {
    const TAttr street = GetAttr(address, "ADDR_T", {"STREET"});
    return street.Indicator == OCI_IND_NULL ? "<null>" : Read(static_cast<OCIString*>(street.Value));
  }

  // The value of the one row a query's first column gives, defined as an
  // object of typeName into a slot the emulator fills.
  void* FetchValue(const std::string& sql, const std::string& typeName) {
    OCIStmt* stmt = Prepare(sql);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    // The slot starts nil so that the emulator supplies the instance; callers read attributes
    // through the returned pointer.
    void* slot = nullptr;
    OCIDefine* define = nullptr;
    EXPECT_EQ(OCIDefineByPos(stmt, &define, FError, 1, nullptr, 0, SQLT_NTY, nullptr, nullptr, nullptr, 0),
              OCI_SUCCESS)
        << ErrorText();
    EXPECT_EQ(OCIDefineObject(define, FError, Type(typeName), &slot, nullptr, nullptr, nullptr), OCI_SUCCESS)
        << ErrorText();
    // Only one row is fetched. When the fetch fails, the expectation reports it and the slot
    // returned may still be nullptr.
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
    // The fetched instance is still used after the statement is freed: the REF test reads a
    // collection element and an attribute from values returned here.
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return slot;
  }

  // Ana's row: NAME 'Ana', SALARY 1250, HOME 'Rua A' number 1, two phones, born 22/04/1981 and a
  // NULL last attribute; the tests compare against these values.
  void InsertAna() {
    Run(FLogon, "INSERT INTO PEOPLE VALUES (PERSON_T('Ana', 1250, ADDR_T('Rua A', 1), PHONES_T('1', '2'), "
                "'22/04/1981', NULL))");
    // The commit lets sessions other than FLogon see the row.
    Run(FLogon, "COMMIT");
  }
};

TEST_F(ObjectRowsTest, BoundInstancesAreInsertedAndUpdated) {
  // Address gives a non-null instance, so row 1 stores a value.
  ASSERT_EQ(ExecuteWith("INSERT INTO HOMES (ID, PLACE) VALUES (1, :P)", "ADDR_T", Address("Rua A", 12)),
            OCI_SUCCESS)
      << ErrorText();
  // A null instance, and no instance at all, are NULL.
  ASSERT_EQ(ExecuteWith("INSERT INTO HOMES (ID, PLACE) VALUES (2, :P)", "ADDR_T", New("ADDR_T")), OCI_SUCCESS)
      << ErrorText();
  // No instance at all: ExecuteWith binds null for both the instance and its indicators.
  ASSERT_EQ(ExecuteWith("INSERT INTO HOMES (ID, PLACE) VALUES (3, :P)", "ADDR_T", nullptr), OCI_SUCCESS)
      << ErrorText();
  // Row 3 goes from NULL to a value by UPDATE, so only row 2 is left NULL for the query below.
  ASSERT_EQ(ExecuteWith("UPDATE HOMES SET PLACE = :P WHERE ID = 3", "ADDR_T", Address("Rua C", 3)),
            OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM HOMES WHERE PLACE IS NULL"), "2");

  // Only NAME is set; the top-level indicator is still set by hand, as in Address.
  void* person = New("PERSON_T");
  ASSERT_EQ(SetAttr(person, "PERSON_T", {"NAME"}, OCI_IND_NOTNULL, String("Rui")), OCI_SUCCESS);
  *static_cast<OCIInd*>(Indicators(person)) = OCI_IND_NOTNULL;
  ASSERT_EQ(ExecuteWith("INSERT INTO PEOPLE VALUES (:P)", "PERSON_T", person), OCI_SUCCESS) << ErrorText();
  // Answer joins a row's columns with '|' and shows NULL as <null>; SALARY was never set, so it
  // reads back NULL.
  EXPECT_EQ(Answer(FLogon, "SELECT NAME, SALARY FROM PEOPLE"), "Rui|<null>");

  // An instance of another type than the column's is refused, not stored.
  EXPECT_EQ(ExecuteWith("INSERT INTO HOMES (ID, PLACE) VALUES (4, :P)", "PERSON_T", person), OCI_ERROR);
  // Binding a PERSON_T instance to the ADDR_T column fails the execute, with code 932.
  EXPECT_EQ(ErrorCode(), 932);
}

TEST_F(ObjectRowsTest, ABlockFetchFillsTheLayersInstancesInPlace) {
  // Three rows in ID order: a full value, a NULL column, and a value whose NO attribute is NULL.
  Run(FLogon, "INSERT INTO HOMES VALUES (1, ADDR_T('Rua A', 1))");
  Run(FLogon, "INSERT INTO HOMES VALUES (2, NULL)");
  Run(FLogon, "INSERT INTO HOMES VALUES (3, ADDR_T('Rua C', NULL))");
  OCIStmt* stmt = Prepare("SELECT PLACE FROM HOMES ORDER BY ID");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();

  // The layer's rows: instances it allocated, and one slot left nil.
  std::array<void*, 3> slots = {New("ADDR_T"), New("ADDR_T"), nullptr};
  // A copy of the pointers before the fetch, to check afterwards that the fetch reused the layer's
  // instances rather than replacing them.
  const std::array<void*, 3> allocated = slots;
  // Every indicator starts at 9, so an entry the fetch left unwritten would show in the comparison
  // below.
  std::array<sb2, 3> indicators = {9, 9, 9};
  OCIDefine* define = nullptr;
  ASSERT_EQ(
      OCIDefineByPos(stmt, &define, FError, 1, nullptr, 0, SQLT_NTY, indicators.data(), nullptr, nullptr, 0),
      OCI_SUCCESS)
      << ErrorText();
  // slots.data() points the define at the first slot; with the skips set below, row i uses
  // slots[i].
  ASSERT_EQ(OCIDefineObject(define, FError, Type("ADDR_T"), slots.data(), nullptr, nullptr, nullptr),
            OCI_SUCCESS)
      << ErrorText();
  // A skip of sizeof(void*) between instance pointers and of sizeof(sb2) between indicators, so
  // the three rows land in consecutive array elements.
  ASSERT_EQ(OCIDefineArrayOfStruct(define, FError, sizeof(void*), sizeof(sb2), 0, 0), OCI_SUCCESS);
  // All three rows in one fetch call.
  ASSERT_EQ(OCIStmtFetch(stmt, FError, 3, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(stmt, OCI_HTYPE_STMT);

  // The two slots that had instances keep the same pointers, and the nil third slot is filled with
  // a new instance.
  EXPECT_EQ(slots[0], allocated[0]);
  EXPECT_EQ(slots[1], allocated[1]);
  ASSERT_NE(slots[2], nullptr);
  // Define indicators: 0 for rows 1 and 3, which hold a value, and -1 for the NULL row 2.
  EXPECT_EQ(indicators, (std::array<sb2, 3>{0, -1, 0}));
  EXPECT_EQ(Street(slots[0]), "Rua A");
  EXPECT_EQ(Integer(GetAttr(slots[0], "ADDR_T", {"NO"}).Value), 1);
  EXPECT_EQ(*static_cast<OCIInd*>(Indicators(slots[0])), OCI_IND_NOTNULL);
  // Row 2 keeps its instance, but the instance's own top-level indicator marks it NULL.
  EXPECT_EQ(*static_cast<OCIInd*>(Indicators(slots[1])), OCI_IND_NULL);
  EXPECT_EQ(Street(slots[2]), "Rua C");
  // Row 3 is a non-null object whose NO attribute is NULL. The attribute's own indicator carries
  // that, while the define indicator above was 0.
  EXPECT_EQ(GetAttr(slots[2], "ADDR_T", {"NO"}).Indicator, OCI_IND_NULL);
}

TEST_F(ObjectRowsTest, ACollectionTravelsBothWaysIntoTheSameElements) {
  Run(FLogon, "CREATE TABLE LINES (ID NUMBER, PHONES PHONES_T)");
  // New with OCI_TYPECODE_NAMEDCOLLECTION gives an empty PHONES_T collection, which is then filled
  // element by element.
  auto* sent = static_cast<OCIColl*>(New("PHONES_T", OCI_TYPECODE_NAMEDCOLLECTION));
  for (const char* phone : {"555-0101", "555-0102"})
    ASSERT_EQ(OCICollAppend(FEnv, FError, String(phone), nullptr, sent), OCI_SUCCESS);
  *static_cast<OCIInd*>(Indicators(sent)) = OCI_IND_NOTNULL;
  // The collection goes into the row through the same bind path as an object.
  ASSERT_EQ(ExecuteWith("INSERT INTO LINES VALUES (1, :P)", "PHONES_T", sent), OCI_SUCCESS) << ErrorText();

  // The layer's collection, with more elements than the row's.
  auto* received = static_cast<OCIColl*>(New("PHONES_T", OCI_TYPECODE_NAMEDCOLLECTION));
  // Three elements where the row has two, so the fetch has to shrink the collection.
  for (const char* phone : {"a", "b", "c"})
    ASSERT_EQ(OCICollAppend(FEnv, FError, String(phone), nullptr, received), OCI_SUCCESS);
  // The address of the first element is kept, to check that the fetch writes into the existing
  // element rather than a new one.
  void* first = Element(received, 0);
  // The slot points at the layer's own collection, so the fetch is expected to fill it in place.
  void* slot = received;
  OCIStmt* stmt = Prepare("SELECT PHONES FROM LINES");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  OCIDefine* define = nullptr;
  ASSERT_EQ(OCIDefineByPos(stmt, &define, FError, 1, nullptr, 0, SQLT_NTY, nullptr, nullptr, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIDefineObject(define, FError, Type("PHONES_T"), &slot, nullptr, nullptr, nullptr), OCI_SUCCESS)
      << ErrorText();
  ASSERT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(stmt, OCI_HTYPE_STMT);

  // The collection is the same one, trimmed to the row's two elements. Its first element is at the
  // same address and now holds the row's first phone.
  EXPECT_EQ(slot, received);
  EXPECT_EQ(Size(received), 2);
  EXPECT_EQ(Element(received, 0), first);
  EXPECT_EQ(Read(*static_cast<OCIString**>(first)), "555-0101");
  EXPECT_EQ(*static_cast<OCIInd*>(Indicators(received)), OCI_IND_NOTNULL);
}

TEST_F(ObjectRowsTest, ARefFetchedIsPinnedToItsRow) {
  InsertAna();
  // Both ways of defining a REF column are run: through OCIDefineObject, and with the slot as the
  // define buffer, as the trace texts name them.
  for (bool defineObject : {true, false}) {
    SCOPED_TRACE(defineObject ? "through OCIDefineObject" : "the slot as the buffer");
    OCIRef* ref = FetchRef("SELECT REF(p) FROM PEOPLE p WHERE p.NAME = 'Ana'", defineObject);
    ASSERT_NE(ref, nullptr);
    EXPECT_FALSE(OCIRefIsNull(FEnv, ref));
    void* person = nullptr;
    // Pinning the fetched REF gives the row's object with all its attributes filled.
    ASSERT_EQ(Pin(ref, &person), OCI_SUCCESS) << ErrorText();
    EXPECT_EQ(Read(static_cast<OCIString*>(GetAttr(person, "PERSON_T", {"NAME"}).Value)), "Ana");
    EXPECT_EQ(Read(static_cast<OCIString*>(GetAttr(person, "PERSON_T", {"HOME", "STREET"}).Value)), "Rua A");
    EXPECT_EQ(*static_cast<OCIInd*>(Indicators(person)), OCI_IND_NOTNULL);
    sb2 year = 0;
    ub1 month = 0, day = 0;
    OCIDateGetDate(static_cast<OCIDate*>(GetAttr(person, "PERSON_T", {"BORN"}).Value), &year, &month, &day);
    // Year, month and day are packed into one number: 1981*10000 + 4*100 + 22 = 19810422, the
    // '22/04/1981' InsertAna stored.
    EXPECT_EQ(year * 10000 + month * 100 + day, 19810422);

    // The object's own REF pins the same instance.
    OCIRef* own = nullptr;
    // The REF pointer is written through the last argument, hence the address of own cast to
    // OCIRef*.
    ASSERT_EQ(OCIObjectGetObjectRef(FEnv, FError, person, reinterpret_cast<OCIRef*>(&own)), OCI_SUCCESS)
        << ErrorText();
    void* again = nullptr;
    ASSERT_EQ(Pin(own, &again), OCI_SUCCESS) << ErrorText();
    // The object's own REF pins the very pointer that was pinned first, not a second copy.
    EXPECT_EQ(again, person);
  }
  // A transient object has no REF.
  OCIRef* none = nullptr;
  // A PERSON_T made by New has no row behind it, so asking for its REF fails with code 22885.
  EXPECT_EQ(OCIObjectGetObjectRef(FEnv, FError, New("PERSON_T"), reinterpret_cast<OCIRef*>(&none)),
            OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22885);
}

// A REF read out of a value (an attribute of a pinned object, an element of
// a fetched collection, an attribute of a fetched object) came through the
// same connection as the value, and is pinned through it; so is a REF
// assigned or copied from one.
TEST_F(ObjectRowsTest, ARefInsideAFetchedValueIsPinnedThroughItsConnection) {
  InsertAna();
  Run(FLogon, "INSERT INTO PEOPLE VALUES (PERSON_T('Bia', NULL, NULL, NULL, NULL, NULL))");
  // Ana's BOSS attribute now holds the REF of Bia's row.
  Run(FLogon,
      "UPDATE PEOPLE SET BOSS = (SELECT REF(b) FROM PEOPLE b WHERE b.NAME = 'Bia') WHERE NAME = 'Ana'");
  // A VARRAY of REFs and an object type with a REF attribute give two more places a REF can sit
  // inside a fetched value; the TEAMS row holds Bia's REF in both.
  Run(FLogon, "CREATE TYPE BOSSES_T AS VARRAY(3) OF REF PERSON_T");
  Run(FLogon, "CREATE TYPE DESK_T AS OBJECT (ROOM NUMBER, OWNER REF PERSON_T)");
  Run(FLogon, "CREATE TABLE TEAMS (ID NUMBER, BOSSES BOSSES_T, DESK DESK_T)");
  Run(FLogon,
      "INSERT INTO TEAMS SELECT 1, BOSSES_T(REF(p)), DESK_T(7, REF(p)) FROM PEOPLE p WHERE p.NAME = 'Bia'");

  void* ana = nullptr;
  ASSERT_EQ(Pin(FetchRef("SELECT REF(p) FROM PEOPLE p WHERE p.NAME = 'Ana'"), &ana), OCI_SUCCESS)
      << ErrorText();
  // Both values are read with FetchValue, which frees its statement before returning, so the REFs
  // inside them outlive the statement that fetched them.
  auto* bosses = static_cast<OCIColl*>(FetchValue("SELECT BOSSES FROM TEAMS", "BOSSES_T"));
  void* desk = FetchValue("SELECT DESK FROM TEAMS", "DESK_T");
  // Exactly one element: Bia's REF.
  ASSERT_EQ(Size(bosses), 1);

  // assigned starts nil, so OCIRefAssign has to supply the target REF itself.
  OCIRef* assigned = nullptr;
  ASSERT_EQ(
      OCIRefAssign(FEnv, FError, static_cast<OCIRef*>(GetAttr(ana, "PERSON_T", {"BOSS"}).Value), &assigned),
      OCI_SUCCESS)
      << ErrorText();
  void* copy = New("PERSON_T");
  // Ana is copied, BOSS included, into the fresh transient PERSON_T made just above, through
  // FLogon's service context.
  ASSERT_EQ(OCIObjectCopy(FEnv, FError, FLogon.Service, ana, nullptr, copy, nullptr, Type("PERSON_T"),
                          OCI_DURATION_SESSION, 0),
            OCI_SUCCESS)
      << ErrorText();

  // Each case names where its REF came from, for SCOPED_TRACE, and holds the REF as void*.
  const struct {
    const char* Where;
    void* Ref;
  } cases[] = {
      {"a pinned object's attribute", GetAttr(ana, "PERSON_T", {"BOSS"}).Value},
      {"a fetched collection's element", *static_cast<OCIRef**>(Element(bosses, 0))},
      {"a fetched object's attribute", GetAttr(desk, "DESK_T", {"OWNER"}).Value},
      {"assigned from a pinned object's attribute", assigned},
      {"an attribute of a copy of a pinned object", GetAttr(copy, "PERSON_T", {"BOSS"}).Value},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    ASSERT_NE(c.Ref, nullptr);
    EXPECT_FALSE(OCIRefIsNull(FEnv, static_cast<OCIRef*>(c.Ref)));
    void* bia = nullptr;
    const sword status = Pin(static_cast<OCIRef*>(c.Ref), &bia);
    EXPECT_EQ(status, OCI_SUCCESS) << ErrorText();
    // After a failed pin bia cannot be read, so the name check is skipped and the loop goes on to
    // report the remaining cases.
    if (status != OCI_SUCCESS) continue;
    EXPECT_EQ(Read(static_cast<OCIString*>(GetAttr(bia, "PERSON_T", {"NAME"}).Value)), "Bia");
  }
}

TEST_F(ObjectRowsTest, AnObjectWhoseRowIsGoneCannotBePinned) {
  InsertAna();
  // PEOPLE has only Ana's row, so the query needs no WHERE.
  OCIRef* ref = FetchRef("SELECT REF(p) FROM PEOPLE p");
  void* person = nullptr;
  ASSERT_EQ(Pin(ref, &person), OCI_SUCCESS) << ErrorText();
  // The delete is not committed, yet FLogon's own pin below already sees that the row is gone.
  Run(FLogon, "DELETE FROM PEOPLE");
  void* gone = nullptr;
  EXPECT_EQ(Pin(ref, &gone), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 21700);
  // The failed pin leaves its output pointer nullptr, even though the first pin's instance was
  // never freed.
  EXPECT_EQ(gone, nullptr);
}

TEST_F(ObjectRowsTest, AFlushedChangeReachesTheRowInTheSessionsTransaction) {
  InsertAna();
  // A second session, which sees only committed data, to check when the change reaches other
  // sessions.
  TLogon other = LogonOk();
  void* person = nullptr;
  ASSERT_EQ(Pin(FetchRef("SELECT REF(p) FROM PEOPLE p"), &person), OCI_SUCCESS) << ErrorText();
  // The change is set in memory, marked for update, then flushed, in that order.
  ASSERT_EQ(SetAttr(person, "PERSON_T", {"NAME"}, OCI_IND_NOTNULL, String("Ana Maria")), OCI_SUCCESS);
  ASSERT_EQ(OCIObjectMarkUpdate(FEnv, FError, person), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCIObjectFlush(FEnv, FError, person), OCI_SUCCESS) << ErrorText();
  // FLogon sees the flushed name before any commit, because the write went into its own
  // transaction.
  EXPECT_EQ(Answer(FLogon, "SELECT NAME FROM PEOPLE"), "Ana Maria");
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS) << ErrorText();
  // Once committed, the other session sees the new name, and SALARY is untouched at 1250.
  EXPECT_EQ(Answer(other, "SELECT NAME, SALARY FROM PEOPLE"), "Ana Maria|1250");

  // Marking the object for delete and flushing removes its row; after the commit the other session
  // counts 0 rows.
  ASSERT_EQ(OCIObjectMarkDelete(FEnv, FError, person), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCIObjectFlush(FEnv, FError, person), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Answer(other, "SELECT COUNT(*) FROM PEOPLE"), "0");
}

TEST_F(ObjectRowsTest, APinMeetsALostConnection) {
  InsertAna();
  OCIRef* ref = FetchRef("SELECT REF(p) FROM PEOPLE p");
  // The REF was fetched before the emulator drops FLogon's connection, so only the pin runs into
  // the loss.
  ASSERT_EQ(ociemu_inject(FLogon.Service, OciEmuLoseConnection, 0), OCI_SUCCESS);
  void* person = nullptr;
  EXPECT_EQ(Pin(ref, &person), OCI_ERROR);
  // The first pin after the loss reports 3113; the second, on a connection already lost, reports
  // 3114.
  EXPECT_EQ(ErrorCode(), 3113);
  EXPECT_EQ(Pin(ref, &person), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 3114);
}

TEST_F(ObjectRowsTest, SessionsOnTwoThreadsShareTheEnvironmentsCache) {
  // One type descriptor, looked up on the main thread, is used by both workers at once.
  OCIType* const address = Type("ADDR_T");
  constexpr int Rounds = 20;
  // What one worker does, with its own session and error handle as the
  // layer's worker threads have: make, bind and insert an instance, fetch it
  // back into another, free both.
  const auto worker = [&](int id, TLogon logon, std::string& failure) {
    // Each worker allocates its own error handle in FEnv, because both threads make calls at the
    // same time.
    OCIError* error = nullptr;
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&error), OCI_HTYPE_ERROR, 0, nullptr);
    // check keeps only the first failure's text, so a later failure cannot hide the cause, and it
    // still tells whether this call succeeded.
    const auto check = [&](sword status, const char* what) {
      if (status != OCI_SUCCESS && failure.empty()) {
        sb4 code = 0;
        OraText message[512] = {};
        OCIErrorGet(error, 1, nullptr, &code, message, sizeof message, OCI_HTYPE_ERROR);
        failure = std::string(what) + ": " + reinterpret_cast<char*>(message);
      }
      return status == OCI_SUCCESS;
    };
    const std::string street = "Rua " + std::to_string(id);
    const std::string insert = "INSERT INTO HOMES (ID, PLACE) VALUES (" + std::to_string(id) + ", :P)";
    const std::string select = "SELECT PLACE FROM HOMES WHERE ID = " + std::to_string(id);
    // The attribute name and its length live in locals because the attribute calls take arrays of
    // name pointers and lengths; here each array has one element.
    const std::string attribute = "STREET";
    const OraText* name = Text(attribute);
    const ub4 nameLength = static_cast<ub4>(attribute.size());
    // The rounds stop at the first failure, so later calls do not run on a broken state.
    for (int round = 0; round < Rounds && failure.empty(); ++round) {
      void* sent = nullptr;
      OCIString* text = nullptr;
      check(OCIObjectNew(FEnv, error, logon.Service, OCI_TYPECODE_OBJECT, address, nullptr,
                         OCI_DURATION_SESSION, 1, &sent),
            "new");
      check(OCIStringAssignText(FEnv, error, Text(street), static_cast<ub4>(street.size()), &text), "text");
      check(OCIObjectSetAttr(FEnv, error, sent, nullptr, address, &name, &nameLength, 1, nullptr, 0,
                             OCI_IND_NOTNULL, nullptr, text),
            "set");
      void* indicators = nullptr;
      // The top-level indicator is set NOT NULL, as in Address, so the bound instance is not NULL
      // as a whole.
      check(OCIObjectGetInd(FEnv, error, sent, &indicators), "ind");
      *static_cast<OCIInd*>(indicators) = OCI_IND_NOTNULL;

      OCIStmt* stmt = nullptr;
      OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
      OCIBind* bind = nullptr;
      check(OCIStmtPrepare(stmt, error, Text(insert), static_cast<ub4>(insert.size()), OCI_NTV_SYNTAX, 0),
            "prepare insert");
      check(OCIBindByName(stmt, &bind, error, Text(":P"), 2, nullptr, 0, SQLT_NTY, nullptr, nullptr, nullptr,
                          0, nullptr, 0),
            "bind");
      check(OCIBindObject(bind, error, address, &sent, nullptr, &indicators, nullptr), "bind object");
      // Insert and commit, so the row with this worker's own ID is there for the select.
      check(OCIStmtExecute(logon.Service, stmt, error, 1, 0, nullptr, nullptr, 0), "insert");
      check(OCITransCommit(logon.Service, error, 0), "commit");

      void* received = nullptr;
      OCIDefine* define = nullptr;
      // The same statement handle is prepared again for the select, one handle per round.
      check(OCIStmtPrepare(stmt, error, Text(select), static_cast<ub4>(select.size()), OCI_NTV_SYNTAX, 0),
            "prepare select");
      // Iters is 0 for a query; the row comes from OCIStmtFetch after the define.
      check(OCIStmtExecute(logon.Service, stmt, error, 0, 0, nullptr, nullptr, 0), "select");
      check(OCIDefineByPos(stmt, &define, error, 1, nullptr, 0, SQLT_NTY, nullptr, nullptr, nullptr, 0),
            "define");
      check(OCIDefineObject(define, error, address, &received, nullptr, nullptr, nullptr), "define object");
      check(OCIStmtFetch(stmt, error, 1, OCI_FETCH_NEXT, 0), "fetch");
      // status starts NULL, so a get that writes nothing fails the comparison below.
      OCIInd status = OCI_IND_NULL;
      void* value = nullptr;
      check(OCIObjectGetAttr(FEnv, error, received, nullptr, address, &name, &nameLength, 1, nullptr, 0,
                             &status, nullptr, &value, nullptr),
            "get");
      // STREET has to be not null and equal to this worker's street. The text is taken with
      // OCIStringSize as its length.
      if (status != OCI_IND_NOTNULL || value == nullptr ||
          std::string(reinterpret_cast<const char*>(OCIStringPtr(FEnv, static_cast<OCIString*>(value))),
                      OCIStringSize(FEnv, static_cast<OCIString*>(value))) != street)
        failure = failure.empty() ? "fetched value" : failure;
      // All three are freed every round, received, sent and the assigned string, each forced.
      check(OCIObjectFree(FEnv, error, received, OCI_OBJECTFREE_FORCE), "free received");
      check(OCIObjectFree(FEnv, error, sent, OCI_OBJECTFREE_FORCE), "free sent");
      check(OCIObjectFree(FEnv, error, text, OCI_OBJECTFREE_FORCE), "free text");
      // The row is deleted and committed every round, so the next round can insert the same ID
      // again.
      const std::string remove = "DELETE FROM HOMES WHERE ID = " + std::to_string(id);
      check(OCIStmtPrepare(stmt, error, Text(remove), static_cast<ub4>(remove.size()), OCI_NTV_SYNTAX, 0),
            "prepare delete");
      check(OCIStmtExecute(logon.Service, stmt, error, 1, 0, nullptr, nullptr, 0), "delete");
      OCIHandleFree(stmt, OCI_HTYPE_STMT);
      check(OCITransCommit(logon.Service, error, 0), "commit delete");
    }
    OCIHandleFree(error, OCI_HTYPE_ERROR);
  };
  // One failure string per thread, so the two threads never write the same string.
  std::string failures[2];
  // Each worker gets a logon from LogonOk, made on the main thread before the thread starts; IDs 1
  // and 2 keep the workers' rows apart.
  std::thread first(worker, 1, LogonOk(), std::ref(failures[0]));
  std::thread second(worker, 2, LogonOk(), std::ref(failures[1]));
  first.join();
  second.join();
  EXPECT_EQ(failures[0], "");
  EXPECT_EQ(failures[1], "");
  // Every round deletes its own row, so the table is empty if both workers finished all their
  // rounds.
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM HOMES"), "0");
}

} // namespace
