/*
 * Tests TTreeView on a real Qt widget. Each test builds nodes through the tree's Items collection,
 * then checks their order, indexes, expansion, selection, mouse and key handling, palette and
 * update nesting. The fixture places a 300 by 300 tree inside a plain window. Tests that click or
 * press keys call Show first, and PointOf turns a node into the viewport point at the centre of
 * its visible rectangle. Outline renders the tree as text lines, which the expected vectors indent
 * by two spaces per level.
 */
#include "framework/gui/TreeView.h"
#include "tests/support/TreeOutline.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TreeViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Window.resize(300, 300);
    // The tree's parent is Window, so Qt deletes it with the window and the fixture never deletes
    // it.
    Tree = new TTreeView(&Window);
    Tree->setGeometry(0, 0, 300, 300);
  }

  // Shown and active, for what the mouse and the focus do.
  void Show() {
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
  }

  QPoint PointOf(TTreeNode* node) const { return Tree->visualItemRect(node).center(); }

  QWidget Window;
  TTreeView* Tree = nullptr;
};

} // namespace

// The expected order shows a character-by-character comparison at every level, roots included.
// "1.10. A" comes before "1.2. C" because '1' precedes '2' at the fourth character, and "B" comes
// before "a" and "b".
TEST_F(TreeViewTest, ASortedTreePutsEachNodeAmongItsSiblingsByText) {
  Tree->SetSortType(stText);
  TTreeNodes& items = Tree->Items();
  TTreeNode* root = items.AddChild(nullptr, "raiz");
  TTreeNode* two = items.AddChild(root, "2. B");
  items.AddChild(root, "1.10. A");
  TTreeNode* one = items.AddChild(root, "1. A");
  items.AddChild(two, "x first");
  items.AddChild(two, "x first"); // equal texts keep the order they came in
  items.AddChild(one, "b");
  items.AddChild(one, "B");
  items.AddChild(one, "a");
  items.AddChild(root, "1.2. C");
  items.AddChild(nullptr, "outra raiz");

  const std::vector<std::string> expected{"outra raiz", "raiz",        "  1. A",     "    B",
                                          "    a",      "    b",       "  1.10. A",  "  1.2. C",
                                          "  2. B",     "    x first", "    x first"};
  EXPECT_EQ(Outline(*Tree), expected);
}

// Turning sorting on later reorders nodes that were already added, at every level and not only
// among the roots.
TEST_F(TreeViewTest, AnUnsortedTreeKeepsTheOrderOfAddingUntilItIsSorted) {
  TTreeNodes& items = Tree->Items();
  TTreeNode* root = items.AddChild(nullptr, "raiz");
  TTreeNode* two = items.AddChild(root, "2.");
  items.AddChild(two, "2.2.");
  items.AddChild(two, "2.1.");
  items.AddChild(root, "1.");
  EXPECT_EQ(Outline(*Tree), (std::vector<std::string>{"raiz", "  2.", "    2.2.", "    2.1.", "  1."}));

  Tree->SetSortType(stText);
  EXPECT_EQ(Outline(*Tree), (std::vector<std::string>{"raiz", "  1.", "  2.", "    2.1.", "    2.2."}));
}

// Absolute indexes follow a depth-first walk across all roots: root 0, a 1, a1 2, a11 3, b 4,
// other 5. Any index outside 0..Count()-1 gives null.
TEST_F(TreeViewTest, AbsoluteIndexesFollowTheOverallOrder) {
  TTreeNodes& items = Tree->Items();
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(items.GetFirstNode(), nullptr);
  EXPECT_EQ(items.Item(0), nullptr);

  TTreeNode* root = items.AddChild(nullptr, "raiz");
  TTreeNode* a = items.AddChild(root, "a");
  TTreeNode* a1 = items.AddChild(a, "a1");
  TTreeNode* a11 = items.AddChild(a1, "a11");
  TTreeNode* b = items.AddChild(root, "b");
  TTreeNode* other = items.AddChild(nullptr, "outra");
  const std::vector<TTreeNode*> order{root, a, a1, a11, b, other};

  ASSERT_EQ(items.Count(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items.Item(i), order[static_cast<std::size_t>(i)]);
    EXPECT_EQ(order[static_cast<std::size_t>(i)]->AbsoluteIndex(), i);
  }
  EXPECT_EQ(items.Item(6), nullptr);
  EXPECT_EQ(items.Item(-1), nullptr);
  EXPECT_EQ(a11->GetNext(), b) << "after the last of a branch comes the next sibling of its nearest parent";
  EXPECT_EQ(a11->Level(), 3);
  EXPECT_EQ(a11->Parent()->Parent(), a);
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_TRUE(a11->HasAsParent(root));
  // HasAsParent is true only for strict ancestors, so a node is not its own parent, and a
  // sibling's branch does not count.
  EXPECT_FALSE(a11->HasAsParent(a11));
  EXPECT_FALSE(b->HasAsParent(a));

  items.Clear();
  EXPECT_EQ(items.Count(), 0);
}

TEST_F(TreeViewTest, AutoExpandOpensTheSelectedNodeAndClosesTheOneLeft) {
  TTreeNodes& items = Tree->Items();
  TTreeNode* root = items.AddChild(nullptr, "raiz");
  TTreeNode* a = items.AddChild(root, "a");
  TTreeNode* a1 = items.AddChild(a, "a1");
  items.AddChild(a1, "a11");
  TTreeNode* b = items.AddChild(root, "b");
  items.AddChild(b, "b1");

  Tree->SetSelected(a);
  EXPECT_FALSE(a->Expanded()) << "not without AutoExpand";

  Tree->SetAutoExpand(true);
  struct TStep {
    TTreeNode* select;
    std::vector<bool> expanded; // root, a, a1, b
  };
  // Selecting a node expands it, and the node left collapses unless it is an ancestor of the new
  // one. Going from a1 to b closes a1 but leaves a open; going from b back to a closes b.
  for (const TStep& step : {TStep{root, {true, false, false, false}}, TStep{a, {true, true, false, false}},
                            TStep{a1, {true, true, true, false}}, TStep{b, {true, true, false, true}},
                            TStep{a, {true, true, false, false}}}) {
    SCOPED_TRACE(step.select->Text());
    Tree->SetSelected(step.select);
    EXPECT_EQ(Tree->Selected(), step.select);
    EXPECT_EQ((std::vector<bool>{root->Expanded(), a->Expanded(), a1->Expanded(), b->Expanded()}),
              step.expanded);
  }
  Tree->SetSelected(nullptr);
  EXPECT_EQ(Tree->Selected(), nullptr);
}

TEST_F(TreeViewTest, ARightClickSelectsOnlyWhenAskedAndTheMouseHandlerSeesIt) {
  TTreeNode* root = Tree->Items().AddChild(nullptr, "raiz");
  TTreeNode* child = Tree->Items().AddChild(root, "filho");
  // The child must be expanded into view so that visualItemRect gives it a real rectangle to
  // click.
  root->SetExpanded(true);
  Show();
  std::vector<TMouseButton> buttons;
  std::vector<TTreeNode*> selectedThen;
  // The handler's x and y are viewport coordinates, since GetNodeAt resolves them back to the
  // child. Selected() inside it already reflects any selection made by the same click.
  Tree->OnMouseDown = [&](TPersistent* sender, TMouseButton button, TShiftState, int x, int y) {
    EXPECT_EQ(sender, Tree);
    EXPECT_EQ(Tree->GetNodeAt(x, y), child);
    buttons.push_back(button);
    selectedThen.push_back(Tree->Selected());
  };

  QTest::mouseClick(Tree->viewport(), Qt::RightButton, {}, PointOf(child));
  EXPECT_EQ(Tree->Selected(), nullptr);
  Tree->SetRightClickSelect(true);
  QTest::mouseClick(Tree->viewport(), Qt::RightButton, {}, PointOf(child));
  EXPECT_EQ(Tree->Selected(), child);
  Tree->SetSelected(root);
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, PointOf(child));
  EXPECT_EQ(Tree->Selected(), child);

  EXPECT_EQ(buttons, (std::vector<TMouseButton>{mbRight, mbRight, mbLeft}));
  EXPECT_EQ(selectedThen, (std::vector<TTreeNode*>{nullptr, child, child}));
  // Both rows lie near the top, so a point 290 pixels down is below every row and finds no node.
  EXPECT_EQ(Tree->GetNodeAt(5, 290), nullptr);
}

TEST_F(TreeViewTest, ADoubleClickReachesItsHandler) {
  TTreeNode* root = Tree->Items().AddChild(nullptr, "raiz");
  Show();
  int clicks = 0;
  Tree->OnDblClick = [&](TPersistent* sender) {
    EXPECT_EQ(sender, Tree);
    ++clicks;
  };
  QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, PointOf(root));
  EXPECT_EQ(clicks, 1);
}

// Without HideSelection, the inactive highlight copies the active one. With it, the inactive
// highlight takes the active base colour, so an unfocused selection blends into the background.
TEST_F(TreeViewTest, TheSelectionShowsWithoutTheFocusUnlessHidden) {
  const QPalette& colours = Tree->palette();
  Tree->SetHideSelection(false);
  EXPECT_EQ(colours.color(QPalette::Inactive, QPalette::Highlight),
            colours.color(QPalette::Active, QPalette::Highlight));
  Tree->SetHideSelection(true);
  EXPECT_EQ(Tree->palette().color(QPalette::Inactive, QPalette::Highlight),
            Tree->palette().color(QPalette::Active, QPalette::Base));
}

// BeginUpdate calls nest by count, and painting stays disabled until the outermost EndUpdate.
// After that, F2 and a click on the selected node open no editor.
TEST_F(TreeViewTest, UpdatesNestAndTheUserCannotEditTexts) {
  TTreeNodes& items = Tree->Items();
  items.BeginUpdate();
  items.BeginUpdate();
  items.EndUpdate();
  EXPECT_FALSE(Tree->updatesEnabled());
  items.EndUpdate();
  EXPECT_TRUE(Tree->updatesEnabled());

  TTreeNode* root = items.AddChild(nullptr, "raiz");
  Show();
  Tree->SetSelected(root);
  QTest::keyClick(Tree->viewport(), Qt::Key_F2);
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, PointOf(root));
  EXPECT_EQ(Tree->findChild<QLineEdit*>(), nullptr) << "no editor opened";
}
