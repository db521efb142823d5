// The sector window's inclusion date: nothing typed, by keyboard or input
// method, reaches it; it is chosen with the calendar, 'T' or the numeric
// pad's plus and minus, and saved with the sector.

#include "tests/app/CadSetoresFixture.h"

#include "tests/support/PinnedClock.h"
#include "ui/MVDBCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>

namespace {

// GAB's inclusion date as the database holds it, seen by a second session.
const char* const IncluidoEm = "TO_CHAR(DATAINCLUSAO, 'DD/MM/YYYY HH24:MI')";

void Key(TDBDateEdit& edit, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&edit, key, modifiers);
}

} // namespace

TEST_F(CadSetoresTest, NothingTypedChangesTheInclusionDate) {
  QApplication::clipboard()->setText("01/01/2020");
  Run([&](TFcadSetores& window) {
    Busca(window, "GAB");
    window.actEditar->Execute();
    TDBDateEdit& edit = *window.DBDateEdit1;
    edit.setFocus();
    edit.setCursorPosition(0);
    struct TCase {
      const char* name;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    };
    for (const TCase& c : {TCase{"1", Qt::Key_1, {}}, TCase{"a", Qt::Key_A, {}}, TCase{"/", Qt::Key_Slash, {}},
                           TCase{"blank", Qt::Key_Space, {}}, TCase{"Backspace", Qt::Key_Backspace, {}},
                           TCase{"Ctrl+V", Qt::Key_V, Qt::ControlModifier}}) {
      edit.setCursorPosition(c.key == Qt::Key_Backspace ? 2 : 0);
      Key(edit, c.key, c.modifiers);
      EXPECT_EQ(edit.Text(), "02/03/1998") << c.name;
    }
    for (const char* committed : {"1", "01/01/2020"}) {
      edit.setCursorPosition(0);
      QInputMethodEvent commit;
      commit.setCommitString(committed);
      QCoreApplication::sendEvent(&edit, &commit);
      EXPECT_EQ(edit.Text(), "02/03/1998") << "input method commits " << committed;
    }
    window.actSalvar->Execute();
    window.Close();
  });
  EXPECT_EQ(Scalar(IncluidoEm, "TALM_SETORES WHERE IDENTSETOR = 'GAB'"), "02/03/1998 00:00");
}

// 'T' gives today and the numeric pad's plus the day after; the calendar
// moves on from there. The date saved is the one shown.
TEST_F(CadSetoresTest, TheInclusionDateIsChosenWithKeysAndTheCalendar) {
  const TPinnedClock clock(EncodeDateTime(2026, 12, 13, 10, 45, 0, 0));
  Run([&](TFcadSetores& window) {
    Busca(window, "GAB");
    window.actEditar->Execute();
    TDBDateEdit& edit = *window.DBDateEdit1;
    edit.setFocus();
    Key(edit, Qt::Key_T);
    EXPECT_EQ(edit.Text(), "13/12/2026");
    Key(edit, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(edit.Text(), "14/12/2026");
    Key(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(edit.PopupVisible());
    Key(edit, Qt::Key_Right);
    Key(edit, Qt::Key_Return);
    EXPECT_EQ(edit.Text(), "15/12/2026");
    window.actSalvar->Execute();
    window.Close();
  });
  EXPECT_EQ(Scalar(IncluidoEm, "TALM_SETORES WHERE IDENTSETOR = 'GAB'"), "15/12/2026 00:00");
}

TEST_F(CadSetoresTest, ANewSectorIsSavedWithTheDatePickedInTheCalendar) {
  const TPinnedClock clock(EncodeDate(2026, 12, 13));
  Run([&](TFcadSetores& window) {
    window.actNovo->Execute();
    window.QueryIDENTSETOR->SetAsString("NOVO");
    window.QueryDESCRICAO->SetAsString("Setor NOVO");
    window.QueryPERTENCE->SetAsString("NAO");
    TDBDateEdit& edit = *window.DBDateEdit1;
    EXPECT_EQ(edit.Text(), "  /  /    ");
    edit.setFocus();
    Key(edit, Qt::Key_Down, Qt::AltModifier); // opens on today
    Key(edit, Qt::Key_PageDown);
    Key(edit, Qt::Key_Return);
    EXPECT_EQ(edit.Text(), "13/01/2027");
    window.actSalvar->Execute();
    window.Close();
  });
  EXPECT_EQ(Scalar(IncluidoEm, "TALM_SETORES WHERE IDENTSETOR = 'NOVO'"), "13/01/2027 00:00");
}
