/*
 * Tests the data-aware controls (edits, lookup combos, radio groups, combos and the field data
 * link), each bound to a people dataset through one TDataSource. The fixture opens the dataset in
 * SetUp, and tests show the form only when they need keyboard focus. The tests check when typing
 * starts editing, how and when a control's text reaches its field, the byte-size limit on entry
 * and Enter navigation. They also cover how lookup combos write keys or move the list, and which
 * changes raise OnChange.
 */
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/gui/DBControls.h"
#include "framework/gui/DBGrid.h"
#include "framework/gui/Forms.h"
#include "tests/gui/PeopleData.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown form over the people table, with one data source.
class DBControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    People = PeopleData(ThreePeople());
    Source.SetDataSet(People.get());
    // The dataset is opened in SetUp, so every control bound later starts on an open dataset at
    // its first record.
    People->Open();
  }

  void ShowForm() {
    Form.Show();
    // Keys only reach a focused control once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
  }

  TDBEdit* NameEdit() {
    // The edit is parented to the form's widget, which deletes it with the form unless a test
    // deletes it first.
    auto* edit = new TDBEdit(Form.Widget());
    edit->SetDataSource(&Source);
    edit->SetDataField("NAME");
    return edit;
  }

  std::string Name() { return People->FieldByName("NAME")->AsString(); }

  // QTest types ASCII only.
  static void Type(QWidget* widget, const QString& text) {
    // Each character is sent as a key press carrying that character as its text, while the key
    // code is always Key_A.
    for (const QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(widget, &press);
    }
  }

  std::unique_ptr<VectorDataSet> People;
  TDataSource Source{nullptr};
  TForm Form{nullptr};
};

} // namespace

TEST_F(DBControlsTest, TypingStartsEditingOnlyWithAutoEdit) {
  // The test runs once without and once with AutoEdit, each time on the first record.
  for (bool autoEdit : {false, true}) {
    People->First();
    Source.SetAutoEdit(autoEdit);
    TDBEdit* edit = NameEdit();
    ShowForm();
    edit->setFocus();
    QTest::keyClicks(edit, "x");
    // Without AutoEdit the key is dropped and the dataset stays in browse.
    EXPECT_EQ(People->State(), autoEdit ? dsEdit : dsBrowse) << autoEdit;
    EXPECT_EQ(edit->text().toStdString(), autoEdit ? "Anax" : "Ana") << autoEdit;
    // Cancel discards the typed text, so the next pass starts again from "Ana".
    People->Cancel();
    EXPECT_EQ(Name(), "Ana");
    // The edit is deleted so that the second pass builds a fresh one.
    delete edit;
  }
}

// A read-only control, or one over a read-only field, takes no typing even
// while the dataset is being edited.
TEST_F(DBControlsTest, AReadOnlyEditOrFieldRefusesTyping) {
  TDBEdit* edit = NameEdit();
  ShowForm();
  for (const char* which : {"control", "field"}) {
    const bool control = std::string(which) == "control";
    // In each pass, exactly one of the control and the field is read-only.
    edit->SetReadOnly(control);
    People->FieldByName("NAME")->SetReadOnly(!control);
    People->Edit();
    edit->setFocus();
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text().toStdString(), "Ana") << which;
    // Post writes nothing new, since the typing was refused.
    People->Post();
    EXPECT_EQ(Name(), "Ana") << which;
  }
}

TEST_F(DBControlsTest, AnEditsTextReachesTheFieldWhenFocusLeavesOnSelectNextAndOnPost) {
  Source.SetAutoEdit(false);
  TDBEdit* edit = NameEdit();
  auto* next = new TEdit(Form.Widget());
  ShowForm();
  // These are three ways the typed text can leave the edit: focus moving to next, the form's
  // SelectNext, or Post with focus still in the edit.
  const std::vector<std::pair<const char*, std::function<void()>>> handOvers = {
      {"focus", [&] { next->setFocus(); }},
      {"SelectNext", [&] { Form.SelectNext(); }},
      {"Post", [] {}},
  };
  for (const auto& [how, handOver] : handOvers) {
    People->Edit();
    edit->setFocus();
    edit->selectAll();
    // The hand-over's name is typed over the selected text, so each pass leaves a different value.
    QTest::keyClicks(edit, how);
    handOver();
    // In the focus cases the field is already written before Post; in the Post case the write
    // happens at Post.
    if (std::string(how) != "Post") {
      EXPECT_EQ(Name(), how);
      EXPECT_EQ(QApplication::focusWidget(), next) << how;
    }
    People->Post();
    // After Post the first row holds the typed name in every case.
    EXPECT_EQ(People->Cell(0, "NAME").AsString(), how);
  }
}

TEST_F(DBControlsTest, EscGivesTheFieldsValueBack) {
  TDBEdit* edit = NameEdit();
  ShowForm();
  People->Edit();
  edit->setFocus();
  QTest::keyClicks(edit, "zz");
  // Escape drops "zz" and shows the field's value again.
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text().toStdString(), "Ana");
  People->Post();
  EXPECT_EQ(Name(), "Ana");
}

// NAME holds 10 bytes and "ã" takes two: a character that would pass the
// size is refused whole, a smaller one still fits.
TEST_F(DBControlsTest, EntryStopsAtTheFieldsByteSizeWithoutSplittingACharacter) {
  TDBEdit* edit = NameEdit();
  ShowForm();
  People->Edit();
  edit->setFocus();
  edit->selectAll();
  // Five "ã" fill the 10 bytes; then "ã" would make 12 and "a" would make 11, so both are refused.
  Type(edit, QString::fromUtf8("ããããã"));
  Type(edit, QString::fromUtf8("ãa"));
  EXPECT_EQ(edit->text().toUtf8().toStdString(), "ããããã");
  edit->selectAll();
  // "a" plus four "ã" is 9 bytes; the fifth "ã" would make 11 and is refused, yet the one-byte "b"
  // still fits to reach 10.
  Type(edit, QString::fromUtf8("aããããã"));
  QTest::keyClicks(edit, "b");
  EXPECT_EQ(edit->text().toUtf8().toStdString(), "aããããb");
  People->Post();
  EXPECT_EQ(Name(), "aããããb");
}

TEST_F(DBControlsTest, EnterMovesTheFocusExceptFromControlsThatUseIt) {
  struct TCase {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    bool moves;
  };
  const std::vector<TCase> cases = {
      {"edit", [](QWidget* p) { return new TEdit(p); }, true},
      {"lookup combo", [](QWidget* p) { return new TDBLookupComboBox(p); }, true},
      {"grid", [](QWidget* p) { return new TDBGrid(p); }, false},
      {"combo", [](QWidget* p) { return new TComboBox(p); }, false},
      {"data-aware combo", [](QWidget* p) { return new TDBComboBox(p); }, false},
      {"memo", [](QWidget* p) { return new TDBMemo(p); }, false},
  };
  for (const TCase& c : cases) {
    TForm form(nullptr);
    // KeyPreview lets the form's OnKeyPress see keys before the focused control does.
    form.SetKeyPreview(true);
    // The program's windows treat Enter as Tab this way.
    form.OnKeyPress = [&form](TPersistent*, char32_t& key) {
      // StopsEnterNavigation decides which controls keep Enter for themselves; the moves column
      // gives the result expected for each.
      if (key == U'\r' && !StopsEnterNavigation(QApplication::focusWidget())) form.SelectNext();
    };
    QWidget* control = c.make(form.Widget());
    auto* after = new TEdit(form.Widget());
    // The second edit is moved down so the two widgets do not overlap.
    after->move(0, 200);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    control->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Focus landing on 'after' means Enter moved it.
    EXPECT_EQ(QApplication::focusWidget() == after, c.moves) << c.name;
  }
}

TEST_F(DBControlsTest, BoundLookupComboWritesTheKeyAndFollowsTheField) {
  // The list dataset uses the people layout: KIND holds the key and NAME the text shown.
  auto kinds = PeopleData({{10, "Sim", "SIM"}, {20, "Não", "NAO"}});
  TDataSource kindSource(nullptr);
  kindSource.SetDataSet(kinds.get());
  kinds->Open();
  auto* combo = new TDBLookupComboBox(Form.Widget());
  combo->SetListSource(&kindSource);
  combo->SetKeyField("KIND");
  combo->SetListField("NAME");
  combo->SetDataSource(&Source);
  combo->SetDataField("KIND");
  // Binding fills the list from the list source, one entry per list row.
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText().toStdString(), "Sim");
  People->Next();
  EXPECT_EQ(combo->currentText().toStdString(), "Não");
  People->Next();
  EXPECT_EQ(combo->currentIndex(), -1) << "X is no key of the list";

  People->Edit();
  // activated simulates the user picking row 0, which writes that row's KIND into the bound field.
  combo->activated(0);
  EXPECT_EQ(People->FieldByName("KIND")->AsString(), "SIM");
  EXPECT_EQ(combo->currentText().toStdString(), "Sim");
  EXPECT_EQ(kinds->FieldByName("KIND")->AsString(), "SIM") << "the list dataset stays where it was";
}

TEST_F(DBControlsTest, UnboundLookupComboMovesTheListDataSet) {
  auto* combo = new TDBLookupComboBox(Form.Widget());
  // With no DataSource the combo is bound only to its list, so a pick moves the list dataset's
  // cursor.
  combo->SetListSource(&Source);
  combo->SetKeyField("ID");
  combo->SetListField("NAME");
  People->Last();
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 3) << "reading the list keeps the record";
  // Picking row 1 moves the cursor to Bia's record and reports key 2, without starting an edit.
  combo->activated(1);
  EXPECT_EQ(Name(), "Bia");
  EXPECT_EQ(combo->KeyValue().AsInteger(), 2);
  EXPECT_EQ(People->State(), dsBrowse);
}

TEST_F(DBControlsTest, RadioGroupShowsNoItemForAnUnknownValueAndReportsEveryChange) {
  auto* group = new TDBRadioGroup(Form.Widget(), "Pertence ao Organograma ?");
  group->SetItems({"Sim", "Não"});
  group->SetValues({"SIM", "NAO"});
  group->SetColumns(2);
  std::vector<int> changes;
  // ItemIndex is logged each time OnChange fires.
  group->OnChange = [&](TPersistent*) { changes.push_back(group->ItemIndex()); };
  group->SetDataSource(&Source);
  group->SetDataField("KIND");
  People->Next();
  People->Next();
  People->Close();
  People->Open();
  // The sequence is 0 on binding at SIM, 1 at NAO, -1 for the third record's unknown value, -1
  // again on Close, and 0 on reopening at the first record.
  EXPECT_EQ(changes, (std::vector<int>{0, 1, -1, -1, 0}));
  EXPECT_EQ(group->ItemIndex(), 0);
}

TEST_F(DBControlsTest, DBComboOnChangeFollowsTheUserOnly) {
  auto* combo = new TDBComboBox(Form.Widget());
  combo->SetItems({"SIM", "NAO"});
  int changes = 0;
  combo->OnChange = [&](TPersistent*) { ++changes; };
  combo->SetDataSource(&Source);
  combo->SetDataField("KIND");
  People->Next();
  People->Last();
  // The last record's KIND, X, is not among the items yet is still shown as text.
  EXPECT_EQ(combo->currentText().toStdString(), "X");
  // Record moves change the text without firing OnChange.
  EXPECT_EQ(changes, 0);
  People->Edit();
  // Only the simulated user pick fires OnChange.
  combo->activated(0);
  EXPECT_EQ(changes, 1);
  People->Post();
  EXPECT_EQ(People->FieldByName("KIND")->AsString(), "SIM");
}

// A control may go through its own change notice while it shows the record
// (a date edit rewriting its text): that is no change of the user's, and
// nothing is written back when the record is posted.
TEST_F(DBControlsTest, ShowingTheRecordIsNoChangeOfTheControls) {
  TFieldDataLink link;
  int written = 0;
  // OnDataChange marks the link modified while it shows the record, as a control rewriting its
  // text would.
  link.OnDataChange = [&link] { link.Modified(); };
  link.OnUpdateData = [&written] { ++written; };
  link.SetDataSource(&Source);
  link.SetFieldName("NAME");
  People->Next();
  // That mark is discarded, so the link is not modified after it shows a record.
  EXPECT_FALSE(link.IsModified());
  People->Edit();
  People->FieldByName("KIND")->SetAsString("SIM");
  People->Post();
  // Posting a change to another field must not call OnUpdateData for NAME.
  EXPECT_EQ(written, 0);
}
