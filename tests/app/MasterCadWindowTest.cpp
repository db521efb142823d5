// The registration window as a user meets it: its menu and actions, the
// status line, the required-field warning, "Próximo >", the keys, and what
// activation and closing do to the module values.

#include "framework/gui/Actions.h"
#include "framework/gui/Menus.h"
#include "framework/gui/QtScreen.h"
#include "tests/app/MasterCadFixture.h"
#include "ui/MVConst.h"
#include "ui/MvSpeedButton.h"

#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <vector>

using namespace UMasterCad;

namespace {

// The texts of a menu's items, "-" for a separator.
std::vector<std::string> Items(const QMenu& menu) {
  std::vector<std::string> items;
  for (const QAction* action : menu.actions())
    items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  return items;
}

// The tool strip's speed buttons, left to right.
std::vector<TMvSpeedButton*> ToolButtons(TMasterCad& window) {
  std::vector<TMvSpeedButton*> buttons;
  for (QObject* child : window.PainelDock->children())
    if (auto* button = dynamic_cast<TMvSpeedButton*>(child)) buttons.push_back(button);
  return buttons;
}

// Returns the first speed button whose Action() is the given action, or nullptr when no button on
// the strip carries it.
TMvSpeedButton* ToolButtonOf(TMasterCad& window, TAction* action) {
  for (TMvSpeedButton* button : ToolButtons(window))
    if (button->Action() == action) return button;
  return nullptr;
}

} // namespace

TEST_F(MasterCadTest, TheMenuAndItsActions) {
  Run([&](TSalasCad& window) {
    // The bar is expected to hold exactly three top-level entries: a blank, disabled one, then
    // Ação and Ajuda. Each submenu is compared item by item, so both the order of the items and
    // the place of each separator are fixed.
    const QList<QAction*> menus = window.MainMenu->MenuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text().toStdString(), " ");
    EXPECT_FALSE(menus[0]->isEnabled());
    EXPECT_EQ(menus[1]->text().toStdString(), "   Ação   ");
    EXPECT_EQ(Items(*menus[1]->menu()),
              (std::vector<std::string>{"&Novo", "&Editar", "Excluir", "-", "&Salvar", "&Cancelar", "-",
                                        "Localizar...", "Próximo >", "Imprimir...", "-", "Fechar"}));
    EXPECT_EQ(menus[2]->text().toStdString(), "   Ajuda   ");
    EXPECT_EQ(Items(*menus[2]->menu()), (std::vector<std::string>{"Tópicos da Ajuda", "-", "Sobre ..."}));

    // Localizar carries two key sequences, so its whole shortcut list is read from the Qt action.
    // The other actions are checked through ShortCut() alone.
    const QList<QKeySequence> search = window.actLocalizar->QtAction()->shortcuts();
    EXPECT_EQ(search, (QList<QKeySequence>{QKeySequence("Ctrl+F"), QKeySequence("Ctrl+F3")}));
    EXPECT_EQ(window.actNovo->ShortCut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(window.actSalvar->ShortCut(), QKeySequence("Ctrl+B"));
    EXPECT_EQ(window.actLocalizarProxima->ShortCut(), QKeySequence("F3"));
    // The second status panel (index 1) holds the school's name from the moment the window opens.
    EXPECT_EQ(window.StatusBar->Panels(1).Text(), "Escola Talmora");
  });
}

// The dataset actions follow the query; Next and Print follow its rows.
TEST_F(MasterCadTest, ActionStatesFollowTheQuery) {
  // The order is Novo, Editar, Excluir, Salvar, Cancelar, LocalizarProxima, Imprimir, and each S
  // literal below follows the same order.
  auto states = [](TSalasCad& w) {
    return std::vector<bool>{w.actNovo->Enabled(),     w.actEditar->Enabled(),
                             w.actExcluir->Enabled(),  w.actSalvar->Enabled(),
                             w.actCancelar->Enabled(), w.actLocalizarProxima->Enabled(),
                             w.actImprimir->Enabled()};
  };
  using S = std::vector<bool>;
  Run([&](TSalasCad& window) {
    // On an empty query only Novo and Editar are expected on. With no rows, Next and Print stay
    // off.
    EXPECT_EQ(states(window), (S{true, true, false, false, false, false, false})) << "empty";
    TypeNew(window, 1, "A");
    // While a new row is being typed, only Excluir, Salvar and Cancelar are offered.
    EXPECT_EQ(states(window), (S{false, false, true, true, true, false, false})) << "inserting";
    window.actSalvarExecute();
    // After the save there is one row, so Next turns on. Print is still off because it waits for
    // the Tag set below.
    EXPECT_EQ(states(window), (S{true, true, true, false, false, true, false})) << "one row";
    // Tag 1 on the print action is what offers printing, and it is checked after a reopen with the
    // saved statement.
    window.actImprimir->SetTag(1);
    window.ReopenWithSavedStatement();
    EXPECT_TRUE(window.actImprimir->Enabled()) << "printing offered by Tag 1";
  });
}

TEST_F(MasterCadTest, TheStatusLineSaysWhatIsUnderWay) {
  AddRoom(1, "A");
  Run([&](TSalasCad& window) {
    // The line is empty while browsing. Novo and Editar each set their own text, and Cancelar and
    // Salvar clear it again.
    EXPECT_EQ(Status(window), "");
    window.actNovoExecute();
    EXPECT_EQ(Status(window), "Cadastrando NOVO...");
    window.actCancelarExecute();
    EXPECT_EQ(Status(window), "");
    window.actEditarExecute();
    EXPECT_EQ(Status(window), "EDITANDO...");
    window.actSalvarExecute();
    EXPECT_EQ(Status(window), "");
  });
}

// The warning names the field by its label, upper-casing a to z only.
TEST_F(MasterCadTest, AnEmptyRequiredFieldStopsTheSave) {
  struct TCase {
    const char* label;
    const char* named;
  };
  // Only the letters a to z are upper-cased, so ç and ã in "Descrição" pass through unchanged. An
  // empty label yields SALA.
  const TCase cases[] = {{"Sala", "SALA"}, {"Descrição", "DESCRIçãO"}, {"", "SALA"}};
  for (const TCase& c : cases) {
    Run([&](TSalasCad& window) {
      window.QuerySALA->SetDisplayLabel(c.label);
      window.actNovoExecute();
      // Only CODIGO is filled in, so the required SALA field is empty when the save runs.
      window.QueryCODIGO->SetAsInteger(1);
      // The answer for the warning box is queued before the save that raises it.
      Boxes.Answer(mrOk);
      window.actSalvarExecute();
      EXPECT_EQ(Boxes.Shown.back().Text,
                std::string("O campo ") + c.named + " deve ser preenchido obrigatoriamente!");
      EXPECT_EQ(Boxes.Shown.back().Kind, mtWarning);
      EXPECT_EQ(window.Query->State(), dsInsert);
      EXPECT_EQ(Depth(), 1);
      window.actCancelarExecute();
    });
  }
  EXPECT_EQ(Rooms(), 0);
}

// What the edit holds reaches its field before the check.
TEST_F(MasterCadTest, TheSaveTakesTheTextOfTheEditInUse) {
  Run([&](TSalasCad& window) {
    // Focus and key events reach edtSala only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
    window.actNovoExecute();
    window.QueryCODIGO->SetAsInteger(4);
    window.edtSala->setFocus();
    // The text is typed into the edit and never set on the field directly. The Scalar read after
    // Run shows it reached the stored row.
    QTest::keyClicks(window.edtSala, "Biblioteca");
    window.actSalvarExecute();
  });
  EXPECT_EQ(Scalar("SALA", "TESTE_SALAS WHERE CODIGO = 4"), "Biblioteca");
}

TEST_F(MasterCadTest, NextAsksToGoBackToTheStartAfterTheLastRow) {
  // There are two rows, A then B, and the window opens on A.
  AddRoom(1, "A");
  AddRoom(2, "B");
  Run([&](TSalasCad& window) {
    // From A the first Next moves straight to B, with no box.
    window.actLocalizarProximaExecute();
    EXPECT_EQ(window.QuerySALA->AsString(), "B");
    EXPECT_TRUE(Boxes.Shown.empty());
    // At the last row, Next asks before doing anything. Answering No leaves the query on B.
    Boxes.Answer(mrNo);
    window.actLocalizarProximaExecute();
    EXPECT_EQ(Boxes.Shown.back().Text, "Não há mais registros. Deseja voltar ao início?");
    EXPECT_EQ(window.QuerySALA->AsString(), "B");
    Boxes.Answer(mrYes); // already at the end: asked at once
    window.actLocalizarProximaExecute();
    EXPECT_EQ(window.QuerySALA->AsString(), "A");
    // Two boxes are shown in all, one for No and one for Yes; the move from A to B asked nothing.
    EXPECT_EQ(Boxes.Shown.size(), 2u);
  });
}

// Enter moves on from an edit, not from a grid or a combo box; Esc closes.
TEST_F(MasterCadTest, TheKeys) {
  Run([&](TSalasCad& window) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
    // Each control is paired with whether Enter should move focus away from it.
    const std::pair<QWidget*, bool> cases[] = {
        {window.edtSala, true}, {window.Grade, false}, {window.cboDescricao, false}};
    for (const auto& [control, moves] : cases) {
      control->setFocus();
      QTest::keyClick(control, Qt::Key_Return);
      // A move is detected by focus leaving the control. If focus stays put, Enter was ignored
      // there.
      EXPECT_EQ(QApplication::focusWidget() != control, moves) << control->metaObject()->className();
    }
    // None of the Enter presses closed the window; only Esc from the edit sets mrCancel.
    EXPECT_EQ(window.ModalResult(), mrNone);
    QTest::keyClick(window.edtSala, Qt::Key_Escape);
    EXPECT_EQ(window.ModalResult(), mrCancel);
  });
}

// Activation takes the statement and the fields' origins; closing clears the
// module values.
TEST_F(MasterCadTest, ActivationAndClosingSetTheModuleValues) {
  Run([&](TSalasCad& window) {
    // Once the window is active, SQLOriginal equals the query's text, Tabela names the table, and
    // each field's Origin is its own name.
    EXPECT_EQ(SQLOriginal, window.Query->SQL().Text());
    EXPECT_EQ(Tabela, "TESTE_SALAS");
    EXPECT_EQ(window.QuerySALA->Origin(), "SALA");
    // The origin and the statement are changed, then another box takes activation away and gives
    // it back. SQLOriginal follows the new text, but the hand-set origin is kept.
    window.QuerySALA->SetOrigin("S.SALA");
    window.Query->SQL().SetText("SELECT * FROM TESTE_SALAS WHERE CODIGO > 0");
    Boxes.Answer(mrOk);
    MessageDlg("Outra caixa", mtInformation, mbOK); // the window comes back on top after it
    EXPECT_EQ(SQLOriginal, window.Query->SQL().Text());
    EXPECT_EQ(window.QuerySALA->Origin(), "S.SALA");
  });
  // Closing the window at the end of Run empties Tabela, Titulo and SQLOriginal.
  EXPECT_EQ(Tabela, "");
  EXPECT_EQ(Titulo, "");
  EXPECT_EQ(SQLOriginal, "");
}

// A query that cannot open is reported once per activation: the box's own
// return to the window does not try again, the next one does.
TEST_F(MasterCadTest, AQueryThatCannotOpenIsReportedOncePerActivation) {
  class TSemTabela : public TSalasCad {
  public:
    // The subclass differs only in its statement, which names a table that does not exist, so
    // opening fails during activation.
    explicit TSemTabela(TComponent* AOwner) : TSalasCad(AOwner) {
      Query->SQL().SetText("SELECT * FROM TESTE_INEXISTENTE");
    }
  };
  // The answer for the open error is queued before Run, because that box comes up as the window is
  // shown.
  Boxes.Answer(mrOk);
  Run<TSemTabela>([&](TSemTabela& window) {
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_NE(Boxes.Shown[0].Text.find("ORA-00942"), std::string::npos) << Boxes.Shown[0].Text;
    EXPECT_FALSE(window.Query->Active());
    // Two answers are queued: one for the extra box, and one for the error reported again when the
    // window becomes active after it. That third box repeats the first text.
    Boxes.Answer(mrOk);
    Boxes.Answer(mrOk);
    MessageDlg("Outra caixa", mtInformation, mbOK);
    ASSERT_EQ(Boxes.Shown.size(), 3u);
    EXPECT_EQ(Boxes.Shown[2].Text, Boxes.Shown[0].Text);
  });
}

// The tool strip: a flat speed button per action, the groups divided by
// separators; the buttons follow their actions' enabled states, and a click
// runs the action.
TEST_F(MasterCadTest, TheToolStripIsMadeOfTheActionsButtons) {
  Run([&](TSalasCad& window) {
    // The children are walked in order. Speed buttons add their action's name, vertical-line
    // frames add "|", and anything else is skipped.
    std::vector<std::string> strip;
    for (QObject* child : window.PainelDock->children()) {
      if (auto* button = dynamic_cast<TMvSpeedButton*>(child)) strip.push_back(button->Action()->Name());
      auto* frame = dynamic_cast<QFrame*>(child);
      if (frame && frame->frameShape() == QFrame::VLine) strip.push_back("|");
    }
    EXPECT_EQ(strip,
              (std::vector<std::string>{"actNovo", "actEditar", "actExcluir", "|", "actSalvar", "actCancelar",
                                        "|", "actLocalizar", "actLocalizarProxima", "|", "actFechar"}));
    // The cursor is compared by its pixmap image, with crHand turned into a cursor through
    // CursorOfNumber.
    const QImage hand = CursorOfNumber(crHand).pixmap().toImage();
    for (TMvSpeedButton* button : ToolButtons(window)) {
      const std::string name = button->Action()->Name();
      EXPECT_TRUE(button->Flat()) << name;
      EXPECT_EQ(button->Layout(), blGlyphTop) << name;
      EXPECT_EQ(button->cursor().pixmap().toImage(), hand) << name;
      // A glyph 16 pixels wide is taken as the sign that the action's image was used.
      EXPECT_EQ(button->Glyph().Width(), 16) << name << ": the action's image";
      EXPECT_EQ(button->Caption(), button->Action()->Caption()) << name;
    }

    // At each named point, every button's enabled state must equal its action's.
    auto followed = [&](const char* when) {
      for (TMvSpeedButton* button : ToolButtons(window))
        EXPECT_EQ(button->isEnabled(), button->Action()->Enabled())
            << button->Action()->Name() << ", " << when;
    };
    auto click = [&](TAction* action) {
      // The click lands at (10, 10) inside the button, not at its centre.
      QTest::mouseClick(ToolButtonOf(window, action), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    };
    followed("browsing");
    click(window.actNovo);
    EXPECT_EQ(window.Query->State(), dsInsert);
    EXPECT_FALSE(ToolButtonOf(window, window.actNovo)->isEnabled());
    EXPECT_TRUE(ToolButtonOf(window, window.actSalvar)->isEnabled());
    followed("inserting");
    window.QueryCODIGO->SetAsInteger(1);
    window.QuerySALA->SetAsString("A");
    click(window.actSalvar);
    EXPECT_EQ(window.Query->State(), dsBrowse);
    EXPECT_EQ(Rooms(), 1);
    followed("saved");
    click(window.actEditar);
    EXPECT_EQ(window.Query->State(), dsEdit);
    followed("editing");
    click(window.actCancelar);
    EXPECT_EQ(window.Query->State(), dsBrowse);
    followed("cancelled");
  });
}
