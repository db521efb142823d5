// The registration window's transactions: the depth kept in the shared
// session's Tag, the transaction it stands for, and what another session of
// the database sees after each operation.

#include "tests/app/MasterCadFixture.h"

using namespace UMasterCad;

TEST_F(MasterCadTest, SaveCommitsAndCancelRollsBackWhatNewStarted) {
  struct TCase {
    const char* name;
    std::function<void(TSalasCad&)> finish;
    int code;
    int stored;
  };
  const TCase cases[] = {
      {"save", [](TSalasCad& w) { w.actSalvarExecute(); }, 10, 1},
      {"cancel", [](TSalasCad& w) { w.actCancelarExecute(); }, 11, 0},
  };
  for (const TCase& c : cases) {
    Run([&](TSalasCad& window) {
      TypeNew(window, c.code, "Nova");
      EXPECT_EQ(Depth(), 1) << c.name;
      EXPECT_TRUE(InTransaction()) << c.name;
      c.finish(window);
      EXPECT_EQ(Depth(), 0) << c.name;
      EXPECT_FALSE(InTransaction()) << c.name;
      EXPECT_TRUE(OperacaoConcluida) << c.name;
      EXPECT_EQ(window.Query->State(), dsBrowse) << c.name;
      EXPECT_EQ(Rooms("CODIGO = " + std::to_string(c.code)), c.stored) << c.name;
    });
  }
}

TEST_F(MasterCadTest, EditOfAnEmptyQueryAppendsAndEditOfARowEditsIt) {
  Run([&](TSalasCad& window) {
    window.actEditarExecute();
    EXPECT_EQ(window.Query->State(), dsInsert);
    window.QueryCODIGO->SetAsInteger(1);
    window.QuerySALA->SetAsString("Antiga");
    window.actSalvarExecute();
    window.actEditarExecute();
    EXPECT_EQ(window.Query->State(), dsEdit);
    EXPECT_FALSE(OperacaoConcluida);
    window.QuerySALA->SetAsString("Nova");
    window.actSalvarExecute();
    EXPECT_EQ(Depth(), 0);
  });
  EXPECT_EQ(Scalar("SALA", "TESTE_SALAS WHERE CODIGO = 1"), "Nova");
}

// The delete commits at once and leaves the window inside a new transaction;
// a later New nests in it, and its save does not commit.
TEST_F(MasterCadTest, ADeleteCommitsAndGoesOnInANewTransaction) {
  AddRoom(1, "A");
  AddRoom(2, "B");
  Run([&](TSalasCad& window) {
    Boxes.Answer(mrNo);
    window.actExcluirExecute();
    EXPECT_EQ(Rooms(), 2);
    EXPECT_EQ(Depth(), 0);

    Boxes.Answer(mrYes);
    window.actExcluirExecute();
    EXPECT_EQ(Boxes.Shown.back().Text, "Deseja realmente EXCLUIR?");
    EXPECT_EQ(Boxes.Shown.back().Kind, mtConfirmation);
    EXPECT_EQ(Rooms("CODIGO = 1"), 0);
    EXPECT_EQ(Depth(), 1);
    EXPECT_TRUE(InTransaction());

    TypeNew(window, 3, "C");
    EXPECT_EQ(Depth(), 2);
    window.actSalvarExecute();
    EXPECT_EQ(Depth(), 1);
    EXPECT_TRUE(InTransaction());
    EXPECT_EQ(window.Query->RecordCount(), 2); // B and C, as this session sees them
  });
  EXPECT_EQ(Rooms("CODIGO = 3"), 0) << "closing at depth 1 neither commits nor rolls back";
  EXPECT_EQ(Depth(), 1);
}

// A delete the database refuses rolls back what it started and leaves the
// depth as it found it, from 0 and from inside an open transaction.
TEST_F(MasterCadTest, ARefusedDeleteRollsBackItsOwnWorkAndKeepsTheDepth) {
  AddRoom(1, "A");
  AddRoom(2, "B");
  AddRoom(3, "C");
  Reserve(1);
  Reserve(3);
  Run([&](TSalasCad& window) {
    Boxes.Answer(mrYes);
    Boxes.Answer(mrOk);
    window.actExcluirExecute();
    EXPECT_EQ(Depth(), 0);
    EXPECT_FALSE(InTransaction());
    const std::string& message = Boxes.Shown.back().Text;
    EXPECT_EQ(Boxes.Shown.back().Kind, mtError);
    EXPECT_EQ(message.rfind("Não foi possível excluir!\rErro:ORA-02292", 0), 0u) << message;
    EXPECT_NE(message.find("\rEm algum lugar no sistema este registro está sendo utilizado.\r"),
              std::string::npos);
    EXPECT_EQ(window.Query->RecordCount(), 3);

    window.Query->Next();
    Boxes.Answer(mrYes);
    window.actExcluirExecute(); // room 2: deleted, a new transaction open
    ASSERT_EQ(Depth(), 1);
    window.Query->Last();
    Boxes.Answer(mrYes);
    Boxes.Answer(mrOk);
    window.actExcluirExecute(); // room 3 is reserved
    EXPECT_EQ(Depth(), 1);
    EXPECT_TRUE(InTransaction());
  });
  EXPECT_EQ(Rooms(), 2);
  EXPECT_EQ(Rooms("CODIGO = 2"), 0);
}

TEST_F(MasterCadTest, ARefusedSaveCancelsTheRowAndReportsIt) {
  AddRoom(1, "A");
  Run([&](TSalasCad& window) {
    TypeNew(window, 1, "Repetida");
    Boxes.Answer(mrOk);
    window.actSalvarExecute();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, mtError);
    EXPECT_EQ(Boxes.Shown[0].Text.rfind(
                  "Não foi possível salvar!\rOcorreu um erro ao tentar salvar este registro.\r"
                  "Geralmente isto ocorre quando o registro que você está tentando salvar "
                  "já está cadastrado no sistema.\r",
                  0),
              0u);
    EXPECT_EQ(window.Query->State(), dsBrowse);
    EXPECT_EQ(window.Query->RecordCount(), 1);
    EXPECT_EQ(Depth(), 0);
    EXPECT_FALSE(InTransaction());
    // Nothing was stored, so closing with a question answered Yes may go on.
    EXPECT_TRUE(OperacaoConcluida);
  });
  EXPECT_EQ(Scalar("SALA", "TESTE_SALAS WHERE CODIGO = 1"), "A");
}

// Closing with a row pending asks whether to save it.
TEST_F(MasterCadTest, TheCloseQuestion) {
  // Yes saves and closes.
  Run([&](TSalasCad& window) {
    TypeNew(window, 5, "Guardada");
    Boxes.Answer(mrYes);
  });
  EXPECT_EQ(Boxes.Shown.back().Text, "Deseja SALVAR?");
  EXPECT_EQ(Boxes.Shown.back().Buttons, mbYesNoCancel);
  EXPECT_EQ(Rooms("CODIGO = 5"), 1);
  EXPECT_EQ(Depth(), 0);
  EXPECT_FALSE(InTransaction());

  // Cancel keeps the window open with the row pending; No then closes
  // without storing it, leaving the depth at 1 with its transaction.
  Run(
      [&](TSalasCad& window) {
        TypeNew(window, 6, "Descartada");
        Boxes.Answer(mrCancel);
      },
      {[&](TSalasCad& window) {
        EXPECT_EQ(window.Query->State(), dsInsert);
        EXPECT_EQ(window.QuerySALA->AsString(), "Descartada");
        Boxes.Answer(mrNo);
      }});
  EXPECT_EQ(Rooms("CODIGO = 6"), 0);
  EXPECT_EQ(Depth(), 1);
  EXPECT_TRUE(InTransaction());
}

// Nested work closed with No gives back its level.
TEST_F(MasterCadTest, ClosingAboveDepthOneGivesBackALevel) {
  AddRoom(1, "A");
  Run([&](TSalasCad& window) {
    Boxes.Answer(mrYes);
    window.actExcluirExecute();
    TypeNew(window, 2, "B");
    ASSERT_EQ(Depth(), 2);
    Boxes.Answer(mrNo);
  });
  EXPECT_EQ(Depth(), 1);
  EXPECT_EQ(Rooms(), 0);
}

// A descendant's Save with a rule of its own: the close question's Yes runs
// it, and a refusal keeps the window open with nothing stored.
class TSalasComDescricao : public TSalasCad {
public:
  explicit TSalasComDescricao(TComponent* AOwner) : TSalasCad(AOwner) {
    actSalvar->OnExecute = [this](TPersistent*) { actSalvarExecute(); };
  }

  void actSalvarExecute() {
    if (QueryDESCRICAO->AsString().empty()) {
      MessageDlg("Descreva a sala.", mtWarning, mbOK);
      return;
    }
    TMasterCad::actSalvarExecute();
  }
};

TEST_F(MasterCadTest, TheCloseQuestionSavesThroughTheDescendantsSave) {
  Run<TSalasComDescricao>(
      [&](TSalasComDescricao& window) {
        TypeNew(window, 7, "Sem descrição");
        Boxes.Answer(mrYes);
        Boxes.Answer(mrOk);
      },
      {[&](TSalasComDescricao& window) {
        EXPECT_EQ(Boxes.Shown.back().Text, "Descreva a sala.");
        EXPECT_EQ(window.Query->State(), dsInsert);
        EXPECT_FALSE(OperacaoConcluida);
        EXPECT_EQ(Rooms("CODIGO = 7"), 0);
        window.QueryDESCRICAO->SetAsString("Auditório");
        Boxes.Answer(mrYes);
      }});
  EXPECT_EQ(Scalar("DESCRICAO", "TESTE_SALAS WHERE CODIGO = 7"), "Auditório");
  EXPECT_EQ(Depth(), 0);
}
