/*
 * Tests TDBGrid over a people dataset. It checks that the grid's current row and the dataset
 * cursor follow each other and that large datasets are read only as far as shown. It also checks
 * that columns come from visible fields or the program's own setup, that handlers see double
 * clicks and keys first, that a hidden current column moves the cursor, and that column widths
 * follow field display widths. The fixture's Open binds the dataset through one data source,
 * builds a row-selecting 400-by-300 grid and waits for the form to be active. Row, Id and Cell
 * read the grid's current row, the cursor's ID and a cell's text.
 */
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/gui/DBGrid.h"
#include "framework/gui/Forms.h"
#include "tests/gui/PeopleData.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DBGridTest : public ::testing::Test {
protected:
  void Open(std::unique_ptr<VectorDataSet> data) {
    People = std::move(data);
    Source.SetDataSet(People.get());
    People->Open();
    Grid = new TDBGrid(Form.Widget());
    Grid->SetRowSelect(true);
    Grid->SetDataSource(&Source);
    Form.Widget()->resize(400, 300);
    Grid->resize(400, 300);
    Form.Show();
    // Mouse and key events need an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
  }

  int Row() const { return Grid->currentIndex().row(); }
  int Id() const { return People->FieldByName("ID")->AsInteger(); }
  QString Cell(int row, int column) const { return Grid->model()->index(row, column).data().toString(); }

  std::unique_ptr<VectorDataSet> People;
  TDataSource Source{nullptr};
  TForm Form{nullptr};
  TDBGrid* Grid = nullptr;
};

std::vector<TPerson> ManyPeople(int count) {
  std::vector<TPerson> rows;
  // IDs run from 1 to count, so ID n sits at row n-1.
  for (int i = 1; i <= count; ++i) rows.push_back({i, "P" + std::to_string(i), "SIM"});
  return rows;
}

} // namespace

TEST_F(DBGridTest, CurrentRowAndCursorFollowEachOther) {
  Open(PeopleData(ThreePeople()));
  EXPECT_EQ(Row(), 0);
  // Column 1 shows NAME.
  EXPECT_EQ(Cell(1, 1), "Bia");

  const QRect third = Grid->visualRect(Grid->model()->index(2, 1));
  // Clicking the third row moves the dataset cursor to ID 3.
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(Id(), 3) << "click";
  People->First();
  People->Next();
  EXPECT_EQ(Row(), 1) << "Next";
  People->Locate("NAME", Variant("Caio"), 0);
  EXPECT_EQ(Row(), 2) << "Locate";
  People->Close();
  // Closing the dataset empties the model.
  EXPECT_EQ(Grid->model()->rowCount(), 0);
  People->Open();
  EXPECT_EQ(Row(), 0) << "reopen";
  EXPECT_EQ(Cell(2, 1), "Caio");
}

TEST_F(DBGridTest, ALargeDataSetShowsItsFirstPageWithoutReadingEveryRow) {
  Open(PeopleData(ManyPeople(20000)));
  // Fetches counts the rows the dataset reads; it is reset before rebinding so only the grid's
  // reads are counted.
  People->Fetches = 0;
  // Unbinding and rebinding makes the grid load the dataset anew.
  Source.SetDataSet(nullptr);
  Source.SetDataSet(People.get());
  // Queued work runs before the checks.
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell(0, 1), "P1");
  EXPECT_GT(Grid->model()->rowCount(), 5);
  // The first page must take far fewer than 20000 reads.
  EXPECT_LT(People->Fetches, 1000);
  // Moving far down reads on until the record's row.
  People->Locate("ID", Variant(5000), 0);
  // ID 5000 sits at row 4999, so the grid must have read at least that far.
  EXPECT_EQ(Row(), 4999);
  EXPECT_EQ(Id(), 5000);
}

TEST_F(DBGridTest, ColumnsFollowTheFieldsOrTheProgramsChoice) {
  People = PeopleData(ThreePeople());
  // The dataset is opened and KIND hidden before binding, so the first column setup already sees
  // only two fields.
  People->Open();
  People->FieldByName("KIND")->SetVisible(false);
  Source.SetDataSet(People.get());
  Grid = new TDBGrid(Form.Widget());
  int setUps = 0;
  Grid->OnSetUpColumns = [&](TPersistent*) {
    ++setUps;
    // Setup may run before the columns exist, so the NAME column is styled only when it is there.
    if (Grid->ColumnCount() < 2 || Grid->Columns(1).Title() != "NAME") return;
    Grid->Columns(1).SetWidth(100);
    Grid->Columns(1).SetAlignment(Qt::AlignRight);
  };
  Grid->SetDataSource(&Source);
  ASSERT_EQ(Grid->ColumnCount(), 2) << "a hidden field makes no column";
  EXPECT_EQ(Grid->Columns(1).Width(), 100);
  EXPECT_EQ(Grid->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::Alignment(Qt::AlignRight));
  // Setup may run more than once, hence the at-least check.
  EXPECT_GE(setUps, 1);

  Grid->SetShowTitles(false);
  EXPECT_FALSE(Grid->horizontalHeader()->isVisibleTo(Grid));
  // Adding columns replaces the field-based set: only NAME and KIND remain, with KIND hidden.
  Grid->AddColumn("NAME").SetTitle("Nome");
  Grid->AddColumn("KIND").SetVisible(false);
  ASSERT_EQ(Grid->ColumnCount(), 2);
  EXPECT_EQ(Grid->model()->headerData(0, Qt::Horizontal).toString(), "Nome");
  EXPECT_TRUE(Grid->isColumnHidden(1));
  EXPECT_EQ(Cell(1, 0), "Bia");
}

TEST_F(DBGridTest, HandlersSeeDoubleClicksAndKeysFirst) {
  Open(PeopleData(ThreePeople()));
  std::vector<std::string> seen;
  Grid->OnDblClick = [&](TPersistent*) { seen.push_back("dblclick at " + std::to_string(Id())); };
  Grid->OnKeyPress = [&](TPersistent*, char32_t& key) {
    seen.push_back("key " + std::string(1, static_cast<char>(key)));
    // Clearing the key keeps Enter from the grid.
    if (key == U'\r') key = 0;
  };
  const QRect second = Grid->visualRect(Grid->model()->index(1, 1));
  // A double click starts with a press that chooses the row.
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, second.center());
  // Enter is seen and swallowed; Down reaches the grid and moves the cursor from ID 2 to ID 3.
  QTest::keyClick(Grid, Qt::Key_Return);
  QTest::keyClick(Grid, Qt::Key_Down);
  // Down carries no character, so OnKeyPress logs only Enter, and the single click logs nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"dblclick at 2", "key \r"}));
  EXPECT_EQ(Id(), 3) << "keys the handler leaves reach the grid";
}


// A program that hides the column the cursor is in leaves the keys working:
// the cursor moves to a column shown, now and whenever the rows come anew.
TEST_F(DBGridTest, TheArrowKeysStillMoveWhenTheCursorsColumnIsHidden) {
  Open(PeopleData(ThreePeople()));
  ASSERT_EQ(Grid->currentIndex().column(), 0);
  Grid->Columns(0).SetVisible(false);
  // Hiding column 0 moves the current index to column 1.
  EXPECT_EQ(Grid->currentIndex().column(), 1);
  QTest::keyClick(Grid, Qt::Key_Down);
  EXPECT_EQ(Id(), 2);

  // Column 0 is hidden again on every column setup, and reopening triggers one.
  Grid->OnSetUpColumns = [&](TPersistent*) {
    if (Grid->ColumnCount() > 0) Grid->Columns(0).SetVisible(false);
  };
  People->Close();
  People->Open();
  QTest::keyClick(Grid, Qt::Key_Down);
  // After reopening at the first record, Down moves to ID 2.
  EXPECT_EQ(Id(), 2) << "after reopening";
}

// A column the program gives no width shows its field's display width in
// average characters of the grid's font, and its title whole while titles
// show; a width the program sets wins.
TEST_F(DBGridTest, AColumnIsAsWideAsItsFieldUnlessTheProgramSaysOtherwise) {
  auto sectors = std::make_unique<VectorDataSet>();
  // The sizes 10, 70 and 1 give each column's field display width in characters.
  sectors->AddColumn("IDENTSETOR", ftString, 10);
  sectors->AddColumn("DESCRICAO", ftString, 70);
  sectors->AddColumn("SITUACAO", ftString, 1);
  sectors->AddRow({Variant("PROEN"), Variant(std::string(70, 'W')), Variant("A")});
  Open(std::move(sectors));
  const int character = Grid->fontMetrics().averageCharWidth();
  const int title = Grid->horizontalHeader()->fontMetrics().horizontalAdvance("SITUACAO");
  auto width = [this](int column) { return Grid->Columns(column).Width(); };
  // Column 1 is 70 average characters wide, with less than two characters of slack.
  EXPECT_GE(width(1), 70 * character) << "not cut at the view's default beside empty space";
  EXPECT_LT(width(1), 72 * character);
  // SITUACAO holds one character but its title is wider, so the title sets the width.
  EXPECT_GE(width(2), title) << "a title wider than its field shows whole";

  Grid->SetShowTitles(false);
  EXPECT_GE(width(0), 10 * character);
  EXPECT_LT(width(0), 12 * character);
  // Without titles, column 2 shrinks towards its one-character field.
  EXPECT_LT(width(2), title) << "without titles the field alone counts";
  EXPECT_GE(width(2), character);
  Grid->Columns(1).SetWidth(80);
  // An explicit width is taken exactly as given.
  EXPECT_EQ(width(1), 80);
}
