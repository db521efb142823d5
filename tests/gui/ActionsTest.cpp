/*
 * Tests data-set actions and form actions against the GUI layer. TDataSetActions binds one action
 * of each kind (insert, edit, delete, post and cancel) to a shared data source. It renders their
 * enabled states as a five-letter string, so each table case compares one string. The tests check
 * that enabled states change as soon as the dataset opens, inserts, edits or posts, and that
 * triggering the Qt action runs the dataset operation unless OnExecute replaces it. They also
 * check that a form's shortcuts run its action and that a tool button mirrors the action's
 * caption, hint, image and enabled state.
 */
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/gui/Actions.h"
#include "framework/gui/Forms.h"
#include "framework/gui/StdControls.h"
#include "tests/gui/PeopleData.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TDataSetActions {
  // Every action gets the same source, so all five watch one dataset; the tests build this before
  // Open so the closed state can be checked.
  explicit TDataSetActions(TDataSource* source) {
    for (TDataSetAction* action : All()) action->SetDataSource(source);
  }
  // The order here must match the letters in Enabled, because entry i of this list prints
  // letters[i].
  std::vector<TDataSetAction*> All() { return {&Insert, &Edit, &Delete, &Post, &Cancel}; }
  // "IEDPC" with "-" for each disabled action.
  std::string Enabled() {
    const std::string letters = "IEDPC";
    std::string result;
    auto all = All();
    // For example, an open dataset with rows in browse enables Insert, Edit and Delete, which
    // gives "IED--".
    for (std::size_t i = 0; i < all.size(); ++i) result += all[i]->Enabled() ? letters[i] : '-';
    return result;
  }

  // Each action is built with no owner and only its kind; the constructor attaches the data source
  // afterwards.
  TDataSetAction Insert{nullptr, dakInsert};
  TDataSetAction Edit{nullptr, dakEdit};
  TDataSetAction Delete{nullptr, dakDelete};
  TDataSetAction Post{nullptr, dakPost};
  TDataSetAction Cancel{nullptr, dakCancel};
};

} // namespace

TEST(DataSetActions, EnabledStatesFollowTheDataSetAtOnce) {
  struct TCase {
    const char* name;
    std::vector<TPerson> rows;
    bool readOnly;
    // reach brings the opened dataset to the state under test, and enabled is the letter string
    // expected right after it.
    std::function<void(VectorDataSet&)> reach;
    std::string enabled;
  };
  const std::vector<TCase> cases = {
      {"closed", ThreePeople(), false, [](VectorDataSet& d) { d.Close(); }, "-----"},
      {"empty", {}, false, [](VectorDataSet&) {}, "IE---"},
      {"rows", ThreePeople(), false, [](VectorDataSet&) {}, "IED--"},
      {"inserting", ThreePeople(), false, [](VectorDataSet& d) { d.Insert(); }, "--DPC"},
      {"inserting into empty", {}, false, [](VectorDataSet& d) { d.Append(); }, "--DPC"},
      {"editing", ThreePeople(), false, [](VectorDataSet& d) { d.Edit(); }, "--DPC"},
      {"read-only", ThreePeople(), true, [](VectorDataSet&) {}, "-----"},
      {"posted", {}, false,
       [](VectorDataSet& d) {
         // After Append, Post takes the dataset back to browse with one row, so the expected
         // states match the "rows" case.
         d.Append();
         d.FieldByName("ID")->SetAsInteger(9);
         d.Post();
       },
       "IED--"},
  };
  for (const TCase& c : cases) {
    auto people = PeopleData(c.rows);
    people->ReadOnly = c.readOnly;
    TDataSource source(nullptr);
    source.SetDataSet(people.get());
    TDataSetActions actions(&source);
    // Every case starts with the dataset not yet opened, so no action may be enabled.
    EXPECT_EQ(actions.Enabled(), "-----") << c.name << " before open";
    people->Open();
    c.reach(*people);
    // Nothing processes events between reach and this check, so the actions must update
    // synchronously with the dataset.
    EXPECT_EQ(actions.Enabled(), c.enabled) << c.name;
  }
}

TEST(DataSetActions, ExecuteCallsTheDataSetUnlessOnExecuteIsSet) {
  auto people = PeopleData(ThreePeople());
  TDataSource source(nullptr);
  source.SetDataSet(people.get());
  people->Open();
  TDataSetActions actions(&source);
  // With no OnExecute set, triggering the QAction runs the dataset operation itself.
  actions.Edit.QtAction()->trigger();
  EXPECT_EQ(people->State(), dsEdit);
  actions.Cancel.QtAction()->trigger();
  EXPECT_EQ(people->State(), dsBrowse);

  int runs = 0;
  // Once OnExecute is set it replaces the dataset call: Insert is triggered, but the state stays
  // dsBrowse.
  actions.Insert.OnExecute = [&](TPersistent* sender) {
    EXPECT_EQ(sender, &actions.Insert);
    ++runs;
  };
  actions.Insert.QtAction()->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(people->State(), dsBrowse);
}

TEST(Actions, ShortcutsOfAFormsActionsRunThemAndButtonsFollowTheAction) {
  TForm form(nullptr);
  // The list, the image list, the action and the button all have the form as their parent or
  // owner.
  auto* list = new TActionList(&form);
  auto* images = new TImageList(&form);
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::red);
  images->Add(QIcon(QPixmap::fromImage(picture)));
  list->SetImages(images);
  auto* find = new TAction(&form);
  find->SetActionList(list);
  find->SetCaption("Localizar...");
  find->SetHint("Localizar");
  find->SetShortCut(QKeySequence("Ctrl+F"));
  // Both the primary and the secondary shortcut must run the action, once each.
  find->SetSecondaryShortCuts({QKeySequence("Ctrl+F3")});
  find->SetImageIndex(0);
  int runs = 0;
  find->OnExecute = [&](TPersistent*) { ++runs; };
  auto* button = new TToolButton(form.Widget(), find);
  form.Show();
  // Key clicks only reach the form's shortcuts once its window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));

  QTest::keyClick(form.Widget(), Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(form.Widget(), Qt::Key_F3, Qt::ControlModifier);
  // One run comes from Ctrl+F and one from Ctrl+F3.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(button->text().toStdString(), "Localizar...");
  EXPECT_EQ(button->toolTip().toStdString(), "Localizar");
  EXPECT_FALSE(button->icon().isNull());
  // Disabling the action disables its button and its shortcut, so the third Ctrl+F leaves runs at
  // 2.
  find->SetEnabled(false);
  EXPECT_FALSE(button->isEnabled());
  QTest::keyClick(form.Widget(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(runs, 2);
}
