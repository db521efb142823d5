// The date edit bound to a date-time field of an in-memory dataset.

#include "ui/MVDBCtrl.h"

#include "framework/base/Application.h"
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/gui/Forms.h"
#include "framework/gui/StdControls.h"
#include "ui/DateUtil.h"

#include "tests/support/PinnedClock.h"
#include "tests/support/VectorDataSet.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Stamp(const Variant& Value) {
  return VarIsClear(Value) ? "null" : FormatDateTime("yyyy-mm-dd hh:nn", Value.AsDateTime());
}

// A shown form with the edit on the DT field of two rows (5 March 2024 at
// 14:30, and none), another edit to leave it for, and the application's
// error reports collected.
class DBDateEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    Data.AddColumn("ID", ftInteger);
    Data.AddColumn("DT", ftDateTime);
    Data.AddRow({Variant(1), Variant(TDateTime(EncodeDateTime(2024, 3, 5, 14, 30, 0, 0)))});
    Data.AddRow({Variant(2), Null()});
    Source.SetDataSet(&Data);
    Data.Open();
    Edit->SetDataSource(&Source);
    Edit->SetDataField("DT");
    Edit->setGeometry(10, 10, 120, 22);
    Other->setGeometry(10, 50, 120, 22);
    PreviousHandler = SetExceptionHandler([this](std::exception_ptr error) { Errors.push_back(ExceptionMessage(error)); });
    Form.Widget()->resize(200, 100);
    Form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
    Edit->setFocus();
  }
  void TearDown() override {
    Form.Hide();
    SetExceptionHandler(PreviousHandler);
  }

  void Type(const char* Keys) {
    QTest::keyClick(Edit, Qt::Key_Home);
    QTest::keyClicks(Edit, Keys);
  }
  std::string Stored(int Row) const { return Stamp(Data.Cell(Row, "DT")); }

  TPinnedClock Clock{EncodeDateTime(2026, 12, 13, 9, 15, 0, 0)};
  VectorDataSet Data;
  TDataSource Source{nullptr};
  TForm Form{nullptr};
  TDBDateEdit* Edit = new TDBDateEdit(Form.Widget());
  TEdit* Other = new TEdit(Form.Widget());
  TExceptionHandler PreviousHandler;
  std::vector<std::string> Errors;
};

} // namespace

TEST_F(DBDateEditTest, ShowsTheFieldsDateReadOnlyUntilEditingStarts) {
  EXPECT_EQ(Edit->Text(), "05/03/2024");
  EXPECT_TRUE(Edit->isReadOnly());
  Data.Next();
  EXPECT_EQ(Edit->Text(), "  /  /    ");
  Data.Edit();
  EXPECT_FALSE(Edit->isReadOnly());
  Data.Cancel();
  EXPECT_TRUE(Edit->isReadOnly());
}

// The date typed replaces the field's, whose time of day stays; a date taken
// from the drop-down does the same.
TEST_F(DBDateEditTest, AnEditedDateKeepsTheFieldsTimeOfDay) {
  Type("06032024");
  EXPECT_EQ(Data.State(), dsEdit);
  EXPECT_EQ(Edit->Text(), "06/03/2024");
  Data.Post();
  EXPECT_EQ(Stored(0), "2024-03-06 14:30");

  QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Edit->PopupVisible());
  QTest::keyClick(Edit, Qt::Key_Right);
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_EQ(Edit->Text(), "07/03/2024");
  Data.Post();
  EXPECT_EQ(Stored(0), "2024-03-07 14:30");
}

TEST_F(DBDateEditTest, AClearedTextPostsANullField) {
  QTest::keyClick(Edit, Qt::Key_Delete); // starts editing
  Edit->selectAll();
  QTest::keyClick(Edit, Qt::Key_Delete);
  Data.Post();
  EXPECT_EQ(Stored(0), "null");
}

// Only digits and the date separator are typed; the rest is dropped and
// does not start editing.
TEST_F(DBDateEditTest, LettersAndSignsAreDropped) {
  for (const char* keys : {"a", "x", ".", " ", "+"}) {
    Type(keys);
    EXPECT_EQ(Edit->Text(), "05/03/2024") << keys;
    EXPECT_EQ(Data.State(), dsBrowse) << keys;
  }
}

TEST_F(DBDateEditTest, EscShowsTheFieldAgain) {
  Type("0104");
  EXPECT_EQ(Edit->Text(), "01/04/2024");
  QTest::keyClick(Edit, Qt::Key_Escape);
  EXPECT_EQ(Edit->Text(), "05/03/2024");
  Data.Post();
  EXPECT_EQ(Stored(0), "2024-03-05 14:30");
}

TEST_F(DBDateEditTest, DefaultTodayFillsAnEmptyFieldWhenEditingStarts) {
  Edit->SetDefaultToday(true);
  Data.Next();
  EXPECT_EQ(Edit->Text(), "13/12/2026"); // shown, not stored
  EXPECT_EQ(Stored(1), "null");
  Data.Edit();
  EXPECT_EQ(Stamp(Data.FieldByName("DT")->Value()), "2026-12-13 09:15");
  Data.Prior();
  Data.Edit();
  EXPECT_EQ(Stamp(Data.FieldByName("DT")->Value()), "2024-03-05 14:30");
}

// A date chosen in the drop-down, 'T' and the numeric pad change nothing
// when the dataset cannot be edited.
TEST_F(DBDateEditTest, ChosenDatesAreRefusedWhenTheDatasetCannotEdit) {
  struct TCase {
    const char* name;
    bool autoEdit;
    bool readOnlyData;
  };
  for (const TCase& c : {TCase{"AutoEdit off", false, false}, TCase{"read-only dataset", true, true}}) {
    Source.SetAutoEdit(c.autoEdit);
    Data.Close();
    Data.ReadOnly = c.readOnlyData;
    Data.Open();
    QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(Edit, Qt::Key_Right);
    QTest::keyClick(Edit, Qt::Key_Return);
    QTest::keyClick(Edit, Qt::Key_T);
    QTest::keyClick(Edit, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(Edit->Text(), "05/03/2024") << c.name;
    EXPECT_EQ(Data.State(), dsBrowse) << c.name;
  }
}

// While the dataset browses and cannot start editing, no text reaches the edit: not by
// a key, a paste, an input method or a drop, neither before the drop-down was opened
// and closed nor after. Leaving it then reports nothing and shows the field, also when
// the text was changed from elsewhere.
TEST_F(DBDateEditTest, ABrowsingEditTakesNoText) {
  Source.SetAutoEdit(false);
  QMimeData dropped;
  dropped.setText("06/03/2024");
  QApplication::clipboard()->setText("06032024");
  struct TCase {
    const char* name;
    std::function<void()> give;
  } cases[] = {
      {"a key", [&] { Type("6"); }},
      {"a paste", [&] { QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier); }},
      {"an input method",
       [&] {
         QInputMethodEvent commit;
         commit.setCommitString("6");
         QApplication::sendEvent(Edit, &commit);
       }},
      {"a drop",
       [&] {
         QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(Edit, &drop);
       }},
  };
  for (const char* when : {"before the drop-down", "after the drop-down"}) {
    for (const TCase& c : cases) {
      Edit->setCursorPosition(0);
      c.give();
      EXPECT_EQ(Edit->Text(), "05/03/2024") << c.name << " " << when;
      EXPECT_TRUE(Edit->isReadOnly()) << c.name << " " << when;
    }
    QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(Edit->PopupVisible());
    QTest::keyClick(Edit, Qt::Key_Escape);
    EXPECT_FALSE(Edit->PopupVisible());
  }
  Edit->SetText("06/03/2024");
  Other->setFocus();
  QCoreApplication::processEvents(); // where the edit would call the focus back
  EXPECT_TRUE(Other->hasFocus());
  EXPECT_EQ(Errors, std::vector<std::string>{});
  EXPECT_EQ(Edit->Text(), "05/03/2024");
  EXPECT_EQ(Data.State(), dsBrowse);
}

// An impossible date is refused with an error instead of clearing the field;
// the edit keeps the focus with its text selected.
TEST_F(DBDateEditTest, AnInvalidDateOnLeavingKeepsTheFocus) {
  Type("31022024");
  Other->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([this] { return Edit->hasFocus(); }, 2000));
  EXPECT_EQ(Errors, (std::vector<std::string>{"'31/02/2024' is not a valid date"}));
  EXPECT_EQ(Edit->selectedText(), "31/02/2024");
  EXPECT_EQ(Stamp(Data.FieldByName("DT")->Value()), "2024-03-05 14:30");
  QTest::keyClick(Edit, Qt::Key_Escape);
  Other->setFocus();
  Data.Post();
  EXPECT_EQ(Stored(0), "2024-03-05 14:30");
}

TEST_F(DBDateEditTest, AGridCopyOfANullFieldShowsTheLayoutWithBlanks) {
  EXPECT_EQ(Edit->PaintCopyText(), "05/03/2024");
  Data.Next();
  EXPECT_EQ(Edit->PaintCopyText(), "  /  /    ");
  EXPECT_EQ(BlankDateText("YYYY-MM-DD"), "    -  -  ");
}
