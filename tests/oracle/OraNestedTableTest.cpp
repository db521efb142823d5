// TOraNestedTable over a query's nested-table and REF columns: following the
// master's rows, writing changed collections back through the master, the
// refresh statement copying object columns into the row, and the errors.

#include "dataaccess/oracle/OraNestedTable.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraQuery.h"
#include "tests/oracle/OraObjectQueryFixture.h"
#include "tests/support/VectorDataSet.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// FICHAS holds, by ID: 1 a REF to Ana and the names a1, a2; 2 a REF to Bia
// and b1; 3 neither. Every row has one item ("x", 1).
class OraNestedTableTest : public OraObjectQueryTest {
protected:
  void SetUp() override {
    SetUpSchema({
        "CREATE TYPE PESSOA_T AS OBJECT (NOME VARCHAR2(20))",
        "CREATE TYPE NOMES_T AS TABLE OF VARCHAR2(20)",
        "CREATE TYPE ITEM_T AS OBJECT (DESCR VARCHAR2(20), QTD NUMBER(5))",
        "CREATE TYPE ITENS_T AS TABLE OF ITEM_T",
        "CREATE TABLE PESSOAS OF PESSOA_T",
        "INSERT INTO PESSOAS VALUES (PESSOA_T('Ana'))",
        "INSERT INTO PESSOAS VALUES (PESSOA_T('Bia'))",
        "CREATE TABLE FICHAS (ID NUMBER(4), QUEM REF PESSOA_T, NOMES NOMES_T, ITENS ITENS_T) "
        "NESTED TABLE NOMES STORE AS FICHAS_NOMES NESTED TABLE ITENS STORE AS FICHAS_ITENS",
        "INSERT INTO FICHAS SELECT 1, REF(p), NOMES_T('a1', 'a2'), ITENS_T(ITEM_T('x', 1)) "
        "FROM PESSOAS p WHERE p.NOME = 'Ana'",
        "INSERT INTO FICHAS SELECT 2, REF(p), NOMES_T('b1'), ITENS_T(ITEM_T('x', 1)) "
        "FROM PESSOAS p WHERE p.NOME = 'Bia'",
        "INSERT INTO FICHAS VALUES (3, NULL, NULL, ITENS_T(ITEM_T('x', 1)))",
    });
  }

  // A query over FICHAS in ID order that writes NOMES back and refreshes a
  // row by its ID; not yet open.
  TOraQuery& Fichas(TOraSession& session) {
    TOraQuery& query = NewQuery(session);
    query.SQL().SetText("SELECT ID, QUEM, NOMES, ITENS FROM FICHAS ORDER BY ID");
    query.SQLInsert().SetText("INSERT INTO FICHAS (ID, NOMES) VALUES (:ID, :NOMES)");
    query.SQLUpdate().SetText("UPDATE FICHAS SET QUEM = :QUEM, NOMES = :NOMES WHERE ID = :OLD_ID");
    query.SQLRefresh().SetText("WHERE ID = :ID");
    return query;
  }

  // The nested dataset the master's field makes for itself, open.
  static TOraNestedTable& Nested(TDataSet& master, const std::string& field) {
    auto* nested = static_cast<TDataSetField*>(master.FieldByName(field))->NestedDataSet();
    EXPECT_NE(nested, nullptr);
    EXPECT_EQ(typeid(*nested), typeid(TOraNestedTable));
    nested->Open();
    return static_cast<TOraNestedTable&>(*nested);
  }

  // The first field's values over every row, "" for none; the dataset is
  // left on its first row.
  static std::string Values(TDataSet& data) {
    std::string result;
    for (data.First(); !data.Eof(); data.Next())
      result += (result.empty() ? "" : " ") + data.Fields()[0]->AsString();
    data.First();
    return result;
  }

  // The names of the row as the session reads them, through a query of its own.
  std::string NamesIn(TOraSession& session, int id) {
    TOraQuery& query = Fichas(session);
    query.Open();
    EXPECT_TRUE(query.Locate("ID", id, 0));
    return Values(Nested(query, "NOMES"));
  }
};

TEST_F(OraNestedTableTest, FollowsTheMastersRowsAndClosesWithIt) {
  TOraQuery& master = Fichas(*FFirst);
  master.Open();
  TOraNestedTable& names = Nested(master, "NOMES");
  TOraNestedTable& person = Nested(master, "QUEM");
  EXPECT_EQ(Values(names), "a1 a2");
  EXPECT_EQ(Values(person), "Ana");
  master.Next();
  EXPECT_EQ(Values(names), "b1");
  EXPECT_EQ(Values(person), "Bia");
  master.Next();
  EXPECT_TRUE(names.Active());
  EXPECT_TRUE(names.IsEmpty()) << "a null collection";
  EXPECT_TRUE(person.Active());
  EXPECT_TRUE(person.IsEmpty()) << "a null REF";
  master.First();
  EXPECT_EQ(Values(names), "a1 a2");
  EXPECT_EQ(Values(person), "Ana");

  master.Close();
  EXPECT_FALSE(names.Active());
  EXPECT_FALSE(person.Active());
  EXPECT_EQ(names.GetTable(), nullptr) << "the master's collection is let go";
}

TEST_F(OraNestedTableTest, OpensTheMasterAndTakesTheRecordBeingInserted) {
  TOraQuery& master = Fichas(*FFirst);
  auto* id = new TIntegerField(&master);
  id->SetFieldName("ID");
  id->SetDataSet(&master);
  auto* field = new TOraDataSetField(&master);
  field->SetFieldName("NOMES");
  field->SetDataSet(&master);
  TOraNestedTable names(nullptr);
  names.SetDataSetField(field);
  names.Open();
  EXPECT_TRUE(master.Active());
  EXPECT_EQ(Values(names), "a1 a2");

  master.Append();
  EXPECT_TRUE(names.IsEmpty()) << "the new record's collection";
}

TEST_F(OraNestedTableTest, AMasterWithoutRowsGivesNoCollectionToChange) {
  TOraQuery& master = Fichas(*FFirst);
  master.SetFilterSQL("ID > 9");
  master.Open();
  TOraNestedTable& names = Nested(master, "NOMES");
  EXPECT_TRUE(names.IsEmpty());
  EXPECT_EQ(names.FieldCount(), 0);
  EXPECT_FALSE(names.CanModify());
  EXPECT_EQ(Raised([&] { names.Append(); }), "Cannot modify a read-only dataset");
}

TEST_F(OraNestedTableTest, FieldNumbersSkipTheElementsOwnObject) {
  struct TCase {
    const char* Field;
    int Offset;
    std::vector<std::string> Names;
    std::vector<int> Numbers;
  };
  const TCase cases[] = {
      {"NOMES", 1, {"ELEMENT"}, {1}},
      {"ITENS", 2, {"DESCR", "QTD"}, {2, 3}},
      {"QUEM", 2, {"NOME"}, {2}},
  };
  TOraQuery& master = Fichas(*FFirst);
  master.Open();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    TOraNestedTable& nested = Nested(master, c.Field);
    EXPECT_EQ(nested.FieldNoOfs(), c.Offset);
    std::vector<std::string> names;
    std::vector<int> numbers;
    for (int i = 0; i < nested.FieldCount(); ++i) {
      names.push_back(nested.Fields()[i]->FieldName());
      numbers.push_back(nested.Fields()[i]->FieldNo());
    }
    EXPECT_EQ(names, c.Names);
    EXPECT_EQ(numbers, c.Numbers);
  }
  EXPECT_EQ(Nested(master, "ITENS").FieldByName("DESCR")->AsString(), "x");
}

TEST_F(OraNestedTableTest, TheObjectOfARefCannotBeChangedHere) {
  TOraQuery& master = Fichas(*FFirst);
  master.Open();
  TOraNestedTable& person = Nested(master, "QUEM");
  EXPECT_FALSE(person.CanModify());
  EXPECT_EQ(Raised([&] { person.Edit(); }), "Cannot modify a read-only dataset");
  EXPECT_TRUE(Nested(master, "NOMES").CanModify());
  master.SetReadOnly(true);
  EXPECT_FALSE(Nested(master, "NOMES").CanModify()) << "the master's answer";
}

TEST_F(OraNestedTableTest, ChangedRowsPutTheMasterInEditAndItsPostWritesThem) {
  struct TCase {
    const char* Name;
    void (*Change)(TDataSet& Names);
    const char* Expected;
  };
  const TCase cases[] = {
      {"insert",
       [](TDataSet& names) {
         names.Append();
         names.Fields()[0]->SetAsString("a3");
         names.Post();
       },
       "a1 a2 a3"},
      {"edit",
       [](TDataSet& names) {
         names.Edit();
         names.Fields()[0]->SetAsString("z1");
         names.Post();
       },
       "z1 a2 a3"},
      {"delete", [](TDataSet& names) { names.Delete(); }, "a2 a3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOraQuery& master = Fichas(*FFirst);
    master.Open();
    TOraNestedTable& names = Nested(master, "NOMES");
    c.Change(names);
    EXPECT_EQ(master.State(), dsEdit);
    EXPECT_TRUE(master.Modified());
    EXPECT_EQ(Values(names), c.Expected) << "before the master posts";
    master.Post();
    EXPECT_EQ(NamesIn(*FSecond, 1), c.Expected);
  }
}

// A master that locks or reads its row again as it goes into edit mode does
// so after the nested change is in its collection: the row is compared, not
// read over the change. A master whose row another session has deleted cannot
// edit: the change is taken back and the error passes on.
TEST_F(OraNestedTableTest, AMasterThatLocksOrRefreshesOnEditKeepsTheNestedChange) {
  struct TCase {
    const char* Name;
    TLockMode Mode;
    const char* Lock;
    TRefreshOptions Refresh;
  };
  const TCase cases[] = {
      {"lock with the refresh statement", lmLockImmediate, "FOR UPDATE NOWAIT", 0},
      {"lock generated from the refresh statement", lmLockImmediate, "", 0},
      {"refresh before the edit", lmNone, "", roBeforeEdit},
      {"lock before the write", lmLockDelayed, "FOR UPDATE NOWAIT", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOraQuery& master = Fichas(*FFirst);
    master.SetLockMode(c.Mode);
    master.SQLLock().SetText(c.Lock);
    master.SetRefreshOptions(c.Refresh);
    master.Open();
    TOraNestedTable& names = Nested(master, "NOMES");
    names.Edit();
    names.Fields()[0]->SetAsString("z1");
    names.Post();
    EXPECT_EQ(master.State(), dsEdit);
    EXPECT_EQ(Values(names), "z1 a2");
    master.Post();
    EXPECT_EQ(NamesIn(*FSecond, 1), "z1 a2");
    FSecond->ExecSQL("UPDATE FICHAS SET NOMES = NOMES_T('a1', 'a2') WHERE ID = 1");
    FSecond->Commit();
  }

  TOraQuery& master = Fichas(*FFirst);
  master.SetLockMode(lmLockImmediate);
  master.SQLLock().SetText("FOR UPDATE NOWAIT");
  master.Open();
  TOraNestedTable& names = Nested(master, "NOMES");
  FSecond->ExecSQL("DELETE FROM FICHAS WHERE ID = 1");
  FSecond->Commit();
  names.Edit();
  names.Fields()[0]->SetAsString("z1");
  EXPECT_THROW(names.Post(), EDatabaseError);
  EXPECT_EQ(master.State(), dsBrowse);
  EXPECT_EQ(Values(names), "a1 a2");
  EXPECT_EQ(static_cast<TOraNestTable*>(master.GetFieldObject("NOMES"))->GetSize(), 2);
}

// A nested change is in the master's collection before the master edits;
// cancelling the master must take back every change since the row was last
// read or posted, on screen and in what the next post writes.
TEST_F(OraNestedTableTest, AMasterCancelTakesBackTheNestedChangesSinceItsLastPost) {
  using TChange = void (*)(TOraQuery&, TDataSet&);
  const TChange editFirst = [](TOraQuery&, TDataSet& names) {
    names.Edit();
    names.Fields()[0]->SetAsString("z1");
    names.Post();
  };
  const TChange appendA3 = [](TOraQuery&, TDataSet& names) {
    names.Append();
    names.Fields()[0]->SetAsString("a3");
    names.Post();
  };
  const TChange deleteFirst = [](TOraQuery&, TDataSet& names) {
    names.First();
    names.Delete();
  };
  struct TCase {
    const char* Name;
    bool MasterEditing; // the master edits before the nested change
    std::vector<TChange> Changes;
    const char* Changed; // the nested rows before the cancel; none while a nested change is pending
    const char* Base;    // the rows the cancel goes back to
  };
  const TCase cases[] = {
      {"edit", false, {editFirst}, "z1 a2", "a1 a2"},
      {"append", false, {appendA3}, "a1 a2 a3", "a1 a2"},
      {"insert",
       false,
       {[](TOraQuery&, TDataSet& names) {
         names.Insert();
         names.Fields()[0]->SetAsString("a0");
         names.Post();
       }},
       "a0 a1 a2",
       "a1 a2"},
      {"delete", false, {deleteFirst}, "a2", "a1 a2"},
      {"several changes", false, {editFirst, appendA3, deleteFirst}, "a2 a3", "a1 a2"},
      {"edit under a master already editing", true, {editFirst}, "z1 a2", "a1 a2"},
      {"append under a master already editing", true, {appendA3}, "a1 a2 a3", "a1 a2"},
      {"delete under a master already editing", true, {deleteFirst}, "a2", "a1 a2"},
      {"nested edit still pending",
       true,
       {[](TOraQuery&, TDataSet& names) {
         names.Edit();
         names.Fields()[0]->SetAsString("z1");
       }},
       nullptr,
       "a1 a2"},
      {"changes after a post",
       false,
       {appendA3, [](TOraQuery& master, TDataSet&) { master.Post(); }, deleteFirst},
       "a2 a3",
       "a1 a2 a3"},
      {"a failed post",
       false,
       {deleteFirst,
        [](TOraQuery& master, TDataSet&) {
          const std::string update = master.SQLUpdate().Text();
          master.SQLUpdate().SetText("UPDATE FICHAS SET NOMES = :NOMES, ID = ID / 0 WHERE ID = :OLD_ID");
          EXPECT_EQ(ErrorNumberOf([&] { master.Post(); }), 1476);
          master.SQLUpdate().SetText(update);
        }},
       "a2",
       "a1 a2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOraQuery& master = Fichas(*FFirst);
    master.Open();
    TOraNestedTable& names = Nested(master, "NOMES");
    if (c.MasterEditing) master.Edit();
    for (TChange change : c.Changes)
      change(master, names);
    ASSERT_EQ(master.State(), dsEdit);
    if (c.Changed) {
      EXPECT_EQ(Values(names), c.Changed) << "before the cancel";
    }

    master.Cancel();
    EXPECT_EQ(names.State(), dsBrowse);
    EXPECT_EQ(Values(names), c.Base) << "on screen";
    // A change made now goes into the row's collection and is written with
    // nothing of the cancelled ones.
    names.Append();
    names.Fields()[0]->SetAsString("a9");
    names.Post();
    EXPECT_EQ(master.State(), dsEdit);
    master.Post();
    EXPECT_EQ(NamesIn(*FSecond, 1), std::string(c.Base) + " a9");

    FFirst->ExecSQL("UPDATE FICHAS SET NOMES = NOMES_T('a1', 'a2') WHERE ID = 1");
    FFirst->Commit();
  }
}

// The elements of ITENS are objects, which a nested edit changes in place
// while it lasts.
TEST_F(OraNestedTableTest, AMasterCancelTakesBackAnEditOfAnObjectElement) {
  TOraQuery& master = Fichas(*FFirst);
  master.SQLUpdate().SetText("UPDATE FICHAS SET ITENS = :ITENS WHERE ID = :OLD_ID");
  master.Open();
  TOraNestedTable& items = Nested(master, "ITENS");
  items.Edit();
  items.FieldByName("DESCR")->SetAsString("y");
  items.Post();
  items.Append();
  items.FieldByName("DESCR")->SetAsString("w");
  items.Post();
  EXPECT_EQ(Values(items), "y w");
  master.Cancel();
  EXPECT_EQ(Values(items), "x");
  master.Edit();
  master.Post();
  TOraQuery& again = Fichas(*FSecond);
  again.Open();
  EXPECT_EQ(Values(Nested(again, "ITENS")), "x");
}

// The new element is in the row's collection before the nested dataset's
// filter sees it; when the filter handler raises, the element goes again:
// the master is left alone, and what it writes later holds nothing of the
// failed insert (a null collection stays null).
TEST_F(OraNestedTableTest, AFailedNestedInsertLeavesTheRowsCollectionAsItWas) {
  struct TCase {
    const char* Name;
    int Id;
    const char* Before;
  };
  const TCase cases[] = {{"a collection", 1, "a1 a2"}, {"a null collection", 3, ""}};
  const auto nullNames = [this] {
    return FSecond->ExecSQL("begin SELECT COUNT(*) INTO :Result FROM FICHAS WHERE NOMES IS NULL; end;")
        .AsInteger();
  };
  ASSERT_EQ(nullNames(), 1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOraQuery& master = Fichas(*FFirst);
    master.Open();
    ASSERT_TRUE(master.Locate("ID", c.Id, 0));
    TOraNestedTable& names = Nested(master, "NOMES");
    names.SetOnFilterRecord([](TDataSet* data, bool&) {
      if (data->Fields()[0]->AsString() == "bad") DatabaseError("refused");
    });
    names.SetFiltered(true);
    names.Append();
    names.Fields()[0]->SetAsString("bad");
    EXPECT_EQ(Raised([&] { names.Post(); }), "refused");
    names.Cancel();
    EXPECT_EQ(master.State(), dsBrowse);
    EXPECT_EQ(Values(names), c.Before);

    master.Edit();
    master.Post();
    EXPECT_EQ(NamesIn(*FSecond, c.Id), c.Before);
    EXPECT_EQ(nullNames(), 1);

    names.Append();
    names.Fields()[0]->SetAsString("a3");
    names.Post();
    master.Post();
    EXPECT_EQ(NamesIn(*FSecond, c.Id), (*c.Before ? std::string(c.Before) + " " : std::string()) + "a3");
  }
}

TEST_F(OraNestedTableTest, AnInsertUnderAMasterBeingInsertedPostsTheMasterFirst) {
  TOraQuery& master = Fichas(*FFirst);
  master.Open();
  TOraNestedTable& names = Nested(master, "NOMES");
  master.Append();
  master.FieldByName("ID")->SetAsInteger(4);
  names.Append();
  EXPECT_EQ(master.State(), dsBrowse);
  EXPECT_EQ(NamesIn(*FSecond, 4), "") << "the master's row is there, its collection empty";
  names.Fields()[0]->SetAsString("d1");
  names.Post();
  EXPECT_EQ(master.State(), dsEdit);
  master.Post();
  EXPECT_EQ(NamesIn(*FSecond, 4), "d1");
}

// The statement that inserted the row shared the row's collection with its
// parameter; changing to the update statement must not free it.
TEST_F(OraNestedTableTest, ACollectionInsertedAndThenChangedIsWrittenWhole) {
  TOraQuery& master = Fichas(*FFirst);
  master.Open();
  master.Append();
  master.FieldByName("ID")->SetAsInteger(5);
  static_cast<TOraNestTable*>(master.GetFieldObject("NOMES"))->SetItemAsString(0, "q");
  master.Post();
  EXPECT_EQ(NamesIn(*FSecond, 5), "q");
  master.Edit();
  static_cast<TOraNestTable*>(master.GetFieldObject("NOMES"))->SetItemAsString(1, "r");
  master.Post();
  EXPECT_EQ(NamesIn(*FSecond, 5), "q r");
}

TEST_F(OraNestedTableTest, ARefreshCopiesObjectRefAndCollectionColumnsIntoTheRow) {
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached updates" : "posted at once");
    TOraQuery& master = Fichas(*FFirst);
    master.SetCachedUpdates(cached);
    master.Open();
    TOraNestedTable& names = Nested(master, "NOMES");
    TOraNestedTable& person = Nested(master, "QUEM");
    names.Edit();
    names.Fields()[0]->SetAsString(cached ? "c1" : "p1");
    names.Post();
    master.Post();
    FFirst->Commit();

    FSecond->ExecSQL("UPDATE FICHAS SET NOMES = NOMES_T('r1', 'r2', 'r3'), "
                     "QUEM = (SELECT REF(p) FROM PESSOAS p WHERE p.NOME = 'Bia') WHERE ID = 1");
    FSecond->Commit();
    master.RefreshRecord();
    EXPECT_EQ(Values(names), "r1 r2 r3");
    EXPECT_EQ(Values(person), "Bia");
    EXPECT_EQ(master.UpdateStatus(), usUnmodified);
    EXPECT_EQ(static_cast<TOraNestTable*>(master.GetFieldObject("NOMES"))->GetSize(), 3);
    FSecond->ExecSQL("UPDATE FICHAS SET NOMES = NOMES_T('a1', 'a2'), "
                     "QUEM = (SELECT REF(p) FROM PESSOAS p WHERE p.NOME = 'Ana') WHERE ID = 1");
    FSecond->Commit();
  }
}

// A refresh while the master edits reads the row into the record being
// edited; a cancel goes back to the record from before the edit, whose
// objects stay its own, so the row can be edited again.
TEST_F(OraNestedTableTest, ARefreshWhileTheMasterEditsGoesIntoTheEdit) {
  TOraQuery& master = Fichas(*FFirst);
  master.Open();
  FSecond->ExecSQL("UPDATE FICHAS SET NOMES = NOMES_T('r1'), "
                   "QUEM = (SELECT REF(p) FROM PESSOAS p WHERE p.NOME = 'Bia') WHERE ID = 1");
  FSecond->Commit();
  master.Edit();
  master.RefreshRecord();
  EXPECT_EQ(master.State(), dsEdit);
  EXPECT_EQ(static_cast<TOraNestTable*>(master.GetFieldObject("NOMES"))->GetSize(), 1);
  master.Cancel();
  EXPECT_EQ(static_cast<TOraNestTable*>(master.GetFieldObject("NOMES"))->GetSize(), 2);
  master.Edit();
  TOraNestedTable& person = Nested(master, "QUEM");
  EXPECT_EQ(Values(person), "Ana");
  master.RefreshRecord();
  master.Post();
  EXPECT_EQ(NamesIn(*FSecond, 1), "r1");
}

TEST_F(OraNestedTableTest, AMastersRefreshAfterItsUpdateKeepsThePostedCollection) {
  TOraQuery& master = Fichas(*FFirst);
  master.SetRefreshOptions(roAfterUpdate);
  master.Open();
  TOraNestedTable& names = Nested(master, "NOMES");
  names.Last();
  names.Delete();
  names.Append();
  names.Fields()[0]->SetAsString("a9");
  names.Post();
  master.Post();
  EXPECT_EQ(Values(names), "a1 a9");
  EXPECT_EQ(NamesIn(*FSecond, 1), "a1 a9");
}

TEST_F(OraNestedTableTest, RefusesWithoutAnObjectOrWithCachedUpdates) {
  TOraNestedTable alone(nullptr);
  EXPECT_EQ(Raised([&] { alone.Open(); }), "Missing DataSetField property");
  EXPECT_EQ(Raised([&] { alone.SetCachedUpdates(true); }), "Nested datasets do not support cached updates");

  // A nested-table field of a master that keeps no object values.
  VectorDataSet master;
  master.AddColumn("NOMES", ftDataSet);
  master.Open();
  TOraNestedTable nested(nullptr);
  nested.SetDataSetField(static_cast<TDataSetField*>(master.FieldByName("NOMES")));
  EXPECT_EQ(Raised([&] { nested.Open(); }), "Type of field must be Object");
  EXPECT_FALSE(nested.Active());
}

TEST_F(OraNestedTableTest, ATableAttachedDirectlyIsShownWithoutAMaster) {
  TOraQuery& master = Fichas(*FFirst);
  master.Open();
  auto* table = static_cast<TOraNestTable*>(master.GetFieldObject("NOMES"));
  TOraNestedTable names(nullptr);
  names.SetTable(table);
  names.Open();
  EXPECT_EQ(Values(names), "a1 a2");
  table->SetItemAsString(1, "a7");
  names.SetTable(table);
  EXPECT_EQ(Values(names), "a1 a7") << "the same table again re-reads the rows";
  names.Close();
  EXPECT_EQ(names.GetTable(), nullptr);
}

} // namespace
