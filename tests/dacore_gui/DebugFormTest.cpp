/*
 * Checks the debug window that shows a component's statement before it runs: its caption, controls
 * and text, the keys that close it, and how its placement is read from and written back to the
 * registry. Each test points the registry at an empty file in a temporary folder of its own, so
 * stored placements never leak between tests. TScriptedModals takes the form that would be shown
 * modally and hands it to the test's callback, which inspects it and then closes it. The form's
 * constructor already applies any stored placement, so a freshly built form shows what the
 * registry holds.
 */
#include "dataaccess/core/gui/DebugForm.h"

#include "dataaccess/core/DASQLMonitor.h"
#include "framework/base/Component.h"
#include "framework/data/Params.h"
#include "framework/gui/QtApplication.h"
#include "framework/win/Registry.h"
#include "tests/support/Scripted.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A window's position and size in pixels; the defaulted equality lets EXPECT_EQ compare all four
// values at once.
struct TPlacement {
  int Left, Top, Width, Height;
  bool operator==(const TPlacement&) const = default;
};

// Prints as "left,top widthxheight", so a failed comparison shows both placements readably.
std::ostream& operator<<(std::ostream& out, const TPlacement& p) {
  return out << p.Left << "," << p.Top << " " << p.Width << "x" << p.Height;
}

// Reads the Qt widget behind the form, so it gives the placement actually applied, not what is
// stored.
TPlacement PlacementOf(const TForm& form) {
  const QWidget& window = *form.Widget();
  return {window.x(), window.y(), window.width(), window.height()};
}

// Where a debug window appears while nothing is stored.
TPlacement DefaultPlacement() {
  // A throwaway form without an owner; both callers take it before writing to the registry file,
  // so the form finds nothing stored.
  return PlacementOf(TDebugForm(nullptr));
}

// Every test gets a registry file of its own, empty until a test writes to it,
// and scripted message boxes, so that an error reported instead of raised
// fails the test.
class DebugFormTest : public ::testing::Test {
protected:
  // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the name of the folder it
  // created; a null result stops the test before anything uses the folder.
  void SetUp() override {
    char pattern[] = "/tmp/qv-debugform-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    FFolder = pattern;
    // The registry file is not created here; the variable set next, with overwrite on, makes every
    // registry access in this test use that path.
    RegistryFile = FFolder / "registry.reg";
    ::setenv("QUADRIVIO_REGISTRY", RegistryFile.c_str(), 1);
  }
  // The variable is cleared before the folder and its registry file are removed.
  void TearDown() override {
    ::unsetenv("QUADRIVIO_REGISTRY");
    fs::remove_all(FFolder);
  }

  // Writes one integer under the debug form's key.
  void StorePlacement(const std::string& name, int value) {
    TRegistry registry(RegistryFile);
    // Passing true creates the key when it is missing, so the first write into an empty file
    // succeeds.
    ASSERT_TRUE(registry.OpenKey(DebugFormKey, true));
    registry.WriteInteger(name, value);
  }

  // The four values as stored; -1 for a value that is missing.
  TPlacement StoredPlacement() {
    TRegistry registry(RegistryFile);
    // With no key, nothing has been stored, so all four values read as -1.
    if (!registry.OpenKeyReadOnly(DebugFormKey)) return {-1, -1, -1, -1};
    auto read = [&](const char* name) {
      // A missing value reads -1 rather than being passed to ReadInteger.
      return registry.ValueExists(name) ? registry.ReadInteger(name) : -1;
    };
    return {read("Left"), read("Top"), read("Width"), read("Height")};
  }

  // Declared first, so it is built before the forms and message scripts that need it and destroyed
  // after them.
  TQtApplication Services;
  TScriptedMessages Messages;
  fs::path RegistryFile;

private:
  fs::path FFolder;
};

} // namespace

// The statement text, the kind of call and the parameters all go through the SQL monitor's
// ShowDebug, and the installed service turns them into the modal debug form.
TEST_F(DebugFormTest, ShowsTheStatementOfAComponentBeforeItRuns) {
  TScriptedModals modals;
  TDebugWindowService* previous = InstallDebugForm();
  TComponent form(nullptr);
  form.SetName("Form1");
  // Owned by form, so it is freed with it; the caption names both, as "Form1.Query1".
  auto* query = new TComponent(&form);
  query->SetName("Query1");
  TParams params;
  // This parameter makes the memo's second line, with its type, direction and value 7.
  params.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(7);

  modals.Expect([](TForm& shown) {
    auto& debug = dynamic_cast<TDebugForm&>(shown);
    EXPECT_EQ(debug.Caption(), "DataAccess Debug: Form1.Query1  [Execute]");
    EXPECT_EQ(debug.CloseButton()->text().toStdString(), "Close");
    EXPECT_EQ(debug.CloseButton()->size(), QSize(150, 22));
    EXPECT_EQ(debug.Label()->text().toStdString(), "Before execution");
    EXPECT_TRUE(debug.Label()->font().bold());
    QPlainTextEdit& memo = *debug.Memo();
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.font().family().toStdString(), "Courier New");
    EXPECT_EQ(memo.font().styleHint(), QFont::Monospace) << "falls back to a fixed-pitch font";
    // The CR LF of the parameter text are line breaks, not characters.
    EXPECT_EQ(memo.toPlainText().toStdString(), "select * from T where ID = :ID\n:ID (Integer,IN) = 7 \n");
    // Three blocks: the statement, the parameter line, and the empty one after the final line
    // break.
    EXPECT_EQ(memo.document()->blockCount(), 3);
    QTest::mouseClick(debug.CloseButton(), Qt::LeftButton);
    EXPECT_EQ(debug.ModalResult(), mrCancel) << "the Close button ends the session";
  });
  // The kind passed here, "Execute", appears in brackets at the end of the caption.
  TDASQLMonitorClass().ShowDebug(query, "select * from T where ID = :ID", "Execute", &params);
  SetDebugWindowService(previous);
}

TEST_F(DebugFormTest, EnterAndEscapeCloseTheWindowOtherKeysDoNot) {
  // Return and Enter (the keypad key) are different key codes, and each must close the window, as
  // Escape must.
  for (Qt::Key closing : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << static_cast<int>(closing));
    TDebugForm debug(nullptr);
    debug.SetText("select 1 from DUAL");
    bool closedByKey = false;
    // ShowModal blocks in its own event loop, so the keys are sent from a zero-delay timer that
    // fires once that loop runs.
    QTimer::singleShot(0, [&] {
      QTest::keyClick(debug.Memo(), Qt::Key_Down);
      QTest::keyClick(debug.Memo(), Qt::Key_A);
      EXPECT_EQ(debug.ModalResult(), mrNone) << "only Enter and Escape close it";
      QTest::keyClick(debug.Memo(), closing);
      closedByKey = debug.ModalResult() != mrNone;
      // If the closing key did nothing, mrAbort ends the loop so the checks below fail instead of
      // the test hanging.
      if (!closedByKey) debug.SetModalResult(mrAbort); // keep the test from hanging
    });
    // All three keys end the window with mrCancel, the same answer as the Close button.
    EXPECT_EQ(debug.ShowModal(), mrCancel);
    EXPECT_TRUE(closedByKey);
    EXPECT_FALSE(debug.Visible());
  }
}

TEST_F(DebugFormTest, PlacementComesFromTheRegistryValueByValueAndGoesBackOnClose) {
  const TPlacement unstored = DefaultPlacement();
  // Guards against a zero-sized default making the comparisons below meaningless.
  EXPECT_GT(unstored.Width, 300);
  EXPECT_GT(unstored.Height, 200);

  // Only two of the four values are stored; Top and Height stay missing.
  StorePlacement("Left", 30);
  StorePlacement("Width", 500);
  TScriptedModals modals;
  modals.Expect([&](TForm& shown) {
    EXPECT_EQ(PlacementOf(shown), (TPlacement{30, unstored.Top, 500, unstored.Height}))
        << "values that are missing keep the default";
    // Moving and resizing before Close makes the closing write all four values back.
    shown.Widget()->move(70, 80);
    shown.Widget()->resize(520, 310);
    shown.Close();
  });
  TDebugFormService().ShowDebugWindow("DataAccess Debug: Query1", "select 1 from DUAL");
  // All four values are now stored, including the two that were missing before.
  EXPECT_EQ(StoredPlacement(), (TPlacement{70, 80, 520, 310}));

  TDebugForm again(nullptr);
  EXPECT_EQ(PlacementOf(again), (TPlacement{70, 80, 520, 310}));
}

TEST_F(DebugFormTest, BrokenRegistryFileLeavesTheDefaultPlacementAndNoError) {
  const TPlacement unstored = DefaultPlacement();
  // The temporary stream is flushed and closed at the end of the statement, before the window
  // reads the file.
  std::ofstream(RegistryFile) << "not a registry file\n";
  TScriptedModals modals;
  modals.Expect([&](TForm& shown) {
    // An unreadable file is treated as nothing stored, and the scripted message boxes make any
    // reported error fail the test.
    EXPECT_EQ(PlacementOf(shown), unstored);
    shown.Close();
  });
  TDebugFormService().ShowDebugWindow("DataAccess Debug: Query1", "select 1 from DUAL");
}
