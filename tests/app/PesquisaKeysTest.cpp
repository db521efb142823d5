// The search window's keys: what a number field accepts, Enter in the value
// and in the grid, Esc anywhere.

#include "tests/app/PesquisaFixture.h"

#include <QApplication>
#include <QTest>

TEST_F(PesquisaTest, ANumberFieldTakesOnlyDigitsAndOnlyATextFieldOffersTheKindOfSearch) {
  // Tag 2 makes CODSETOR searchable; as the first searchable field it is the one chosen when the
  // window opens, so the kind-of-search box starts disabled.
  Setores->FieldByName("CODSETOR")->SetTag(2);
  Search([&](TFpesqPadrao& window) {
    EXPECT_FALSE(window.Tipo->isEnabled()) << "the first field, CODSETOR, is a number";
    Choose(window, "DESCRICAO");
    EXPECT_TRUE(window.Tipo->isEnabled());
    Choose(window, "CODSETOR");
    EXPECT_FALSE(window.Tipo->isEnabled());
    // Letters, the comma and the space are dropped as typed, leaving "123"; Backspace removes the
    // 3 and the 4 is added, giving "124".
    QTest::keyClicks(window.Edit2, "1a2,b 3");
    QTest::keyClick(window.Edit2, Qt::Key_Backspace);
    QTest::keyClicks(window.Edit2, "4");
    EXPECT_EQ(window.Edit2->text().toStdString(), "124");

    // IDENTSETOR is a text field, so the kind-of-search box comes back enabled and the number
    // filter no longer applies.
    Choose(window, "IDENTSETOR");
    EXPECT_TRUE(window.Tipo->isEnabled());
    EXPECT_EQ(window.Edit2->text().toStdString(), "") << "a new field starts with an empty value";
    QTest::keyClicks(window.Edit2, "ab 1,");
    // A text field takes letters, spaces and commas just as typed.
    EXPECT_EQ(window.Edit2->text().toStdString(), "ab 1,");
    window.actCancelar->Execute();
  });
}

// A number field's filter keeps letters out, not the keys that move on.
TEST_F(PesquisaTest, TabAndShiftTabLeaveANumberField) {
  Setores->FieldByName("CODSETOR")->SetTag(2);
  Search([&](TFpesqPadrao& window) {
    // Focus checks need the window to be active, so the test waits for activation before pressing
    // Tab.
    window.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
    Choose(window, "CODSETOR");
    // Each pass puts the focus back on the value before pressing the key, so Tab and Shift+Tab are
    // each tested from the number field.
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
      window.Edit2->setFocus();
      QTest::keyClick(window.Edit2, Qt::Key_Tab, modifiers);
      EXPECT_NE(QApplication::focusWidget(), window.Edit2) << (modifiers ? "Shift+Tab" : "Tab");
    }
    // The Tab keys themselves add nothing to the value.
    EXPECT_EQ(window.Edit2->text().toStdString(), "");
    window.actCancelar->Execute();
  });
}

TEST_F(PesquisaTest, EnterSearchesFromTheValueAndChoosesFromTheGrid) {
  // Answers the "nothing found" box that the "zzz" search shows.
  Boxes.Answer(mrOk); // nothing found
  std::string chosen;
  Search([&](TFpesqPadrao& window) {
    const std::vector<std::string> before = Lines();
    QTest::keyClick(window.Edit2, Qt::Key_Return);
    // Return on an empty value leaves the statement lines exactly as they were.
    EXPECT_EQ(Lines(), before) << "no search without a value";

    QTest::keyClicks(window.Edit2, "zzz");
    QTest::keyClick(window.Edit2, Qt::Key_Return);
    // With no field chosen, the search runs on IDENTSETOR as a case-insensitive prefix match.
    EXPECT_EQ(Lines(), SearchLines("UPPER(IDENTSETOR) LIKE UPPER('zzz%')", "IDENTSETOR"));
    QTest::keyClick(window.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(window.ModalResult(), mrNone) << "Enter in an empty grid chooses nothing";

    window.Edit2->clear();
    QTest::keyClicks(window.Edit2, "a");
    QTest::keyClick(window.Edit2, Qt::Key_Return);
    EXPECT_EQ(Found(), std::vector<std::string>({"ABRIGO", "ALMOX", "ANTIGO"}));
    // The grid starts on the first row, ABRIGO, so Down moves to ALMOX.
    QTest::keyClick(window.DBGrid1, Qt::Key_Down);
    chosen = Current();
    QTest::keyClick(window.DBGrid1, Qt::Key_Return);
    EXPECT_NE(window.ModalResult(), mrNone) << "Enter in the grid is OK";
  });
  // After the window closes, the query stays on the chosen row and keeps the statement of the last
  // search.
  EXPECT_EQ(chosen, "ALMOX");
  EXPECT_EQ(Current(), "ALMOX");
  EXPECT_EQ(Lines(), SearchLines("UPPER(IDENTSETOR) LIKE UPPER('a%')", "IDENTSETOR"));
}

TEST_F(PesquisaTest, EscAnywhereClosesAndRestoresTheStatement) {
  const std::string original = Setores->SQL().Text();
  // Each pass presses Esc in a different control: the value, the field list and the grid.
  for (int control = 0; control < 3; ++control) {
    SCOPED_TRACE(control);
    Search([&](TFpesqPadrao& window) {
      Find(window, "DESCRICAO", "a");
      QWidget* targets[] = {window.Edit2, window.ComboBox2, window.DBGrid1};
      QTest::keyClick(targets[control], Qt::Key_Escape);
      EXPECT_NE(window.ModalResult(), mrNone);
    });
    // Esc puts back the statement the query had before the search; the query is still open, and
    // the restored statement finds no rows.
    EXPECT_EQ(Setores->SQL().Text(), original);
    EXPECT_TRUE(Setores->Active());
    EXPECT_TRUE(Setores->IsEmpty());
  }
}
