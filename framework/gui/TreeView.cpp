/*
 * Builds a read-only, single-column tree on QTreeWidget whose items are all TTreeNode. Absolute
 * indexes and the node count come from walking the whole tree with GetNext, starting at
 * GetFirstNode. When the tree sorts by text, TTreeNodes puts each new node in its place among its
 * siblings. TTreeView hooks selection, expansion and mouse behaviour onto the widget's signals and
 * events.
 */
#include "framework/gui/TreeView.h"

#include "framework/gui/Guarded.h"

#include <QMouseEvent>
#include <QProxyStyle>

namespace {

// A null item stays null, and Parent, GetFirstNode and GetNodeAt pass that on to mean no node.
TTreeNode* NodeOf(QTreeWidgetItem* Item) {
  return static_cast<TTreeNode*>(Item); // a tree view holds nothing else
}

// The style's answer to whether a selected row is highlighted across its
// indent too, asked of the tree's own flag.
class TRowSelectStyle : public QProxyStyle {
public:
  explicit TRowSelectStyle(const TTreeView& Tree) : FTree(Tree) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // The flag is read each time the style asks, so a change to RowSelect needs only a repaint.
    if (hint == SH_ItemView_ShowDecorationSelected) return FTree.RowSelect() ? 1 : 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

private:
  const TTreeView& FTree;
};

} // namespace

// --- Nodes -------------------------------------------------------------------------

TTreeNode::TTreeNode(const std::string& Text) : QTreeWidgetItem(UserType) {
  setText(0, QString::fromStdString(Text));
}

std::string TTreeNode::Text() const {
  return text(0).toStdString();
}

TTreeNode* TTreeNode::Parent() const {
  return NodeOf(parent());
}

TTreeNode* TTreeNode::Item(int Index) const {
  return NodeOf(child(Index));
}

TTreeNode* TTreeNode::GetNext() const {
  if (childCount() > 0) return Item(0);
  // Else the next sibling of this node or of the nearest parent that has one.
  for (const QTreeWidgetItem* node = this; node; node = node->parent()) {
    const QTreeWidgetItem* parent = node->parent();
    if (parent) {
      const int next = parent->indexOfChild(const_cast<QTreeWidgetItem*>(node)) + 1;
      if (next < parent->childCount()) return NodeOf(parent->child(next));
      continue;
    }
    const QTreeWidget* tree = node->treeWidget();
    if (!tree) return nullptr;
    const int next = tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node)) + 1;
    return next < tree->topLevelItemCount() ? NodeOf(tree->topLevelItem(next)) : nullptr;
  }
  return nullptr;
}

int TTreeNode::AbsoluteIndex() const {
  // The place is found by walking from the first node, one step per node before it; a node that is
  // not in a tree, or is never reached, gives -1.
  const auto* tree = static_cast<const TTreeView*>(treeWidget());
  int index = 0;
  for (const TTreeNode* node = tree ? tree->Items().GetFirstNode() : nullptr; node; node = node->GetNext()) {
    if (node == this) return index;
    ++index;
  }
  return -1;
}

int TTreeNode::Level() const {
  int level = 0;
  for (const QTreeWidgetItem* node = parent(); node; node = node->parent())
    ++level;
  return level;
}

bool TTreeNode::HasAsParent(const QTreeWidgetItem* Node) const {
  for (const QTreeWidgetItem* node = parent(); node; node = node->parent())
    if (node == Node) return true;
  return false;
}

// --- The nodes of a tree -------------------------------------------------------------

int TTreeNodes::Count() const {
  int count = 0;
  for (const TTreeNode* node = GetFirstNode(); node; node = node->GetNext())
    ++count;
  return count;
}

TTreeNode* TTreeNodes::Item(int AbsoluteIndex) const {
  if (AbsoluteIndex < 0) return nullptr;
  TTreeNode* node = GetFirstNode();
  // An index past the last node ends with node null.
  for (int i = 0; node && i < AbsoluteIndex; ++i)
    node = node->GetNext();
  return node;
}

TTreeNode* TTreeNodes::GetFirstNode() const {
  return NodeOf(FOwner.topLevelItem(0));
}

int TTreeNodes::PlaceOf(const QTreeWidgetItem* Parent, const QString& Text) const {
  const int count = Parent ? Parent->childCount() : FOwner.topLevelItemCount();
  // Unsorted, a node goes last. Sorted, it goes before the first sibling whose text is greater, so
  // "1.11. C" among "1.10. A" and "1.2. B" goes at 1.
  if (FOwner.SortType() == stNone) return count;
  for (int i = 0; i < count; ++i) {
    const QTreeWidgetItem* sibling = Parent ? Parent->child(i) : FOwner.topLevelItem(i);
    // The same comparison as the tree's own sort (SetSortType).
    if (Text.compare(sibling->text(0), Qt::CaseSensitive) < 0) return i;
  }
  return count;
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& Text) {
  auto* node = new TTreeNode(Text);
  // The node is put in its place here, because the tree does not sort nodes as they are added.
  const int place = PlaceOf(Parent, node->text(0));
  if (Parent)
    Parent->insertChild(place, node);
  else
    FOwner.insertTopLevelItem(place, node);
  return node;
}

void TTreeNodes::Clear() {
  // Clear deletes every item, so no TTreeNode pointer held before stays valid.
  FOwner.clear();
}

void TTreeNodes::BeginUpdate() {
  // Only the outermost pair switches painting: Begin, Begin, End leaves it off, and an End without
  // a Begin is ignored.
  if (FUpdateCount++ == 0) FOwner.setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) FOwner.setUpdatesEnabled(true);
}

// --- The view ------------------------------------------------------------------------

TTreeView::TTreeView(QWidget* Parent) : QTreeWidget(Parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  // The style is parented to the tree, so its reference to the tree never outlives the tree.
  auto* style = new TRowSelectStyle(*this);
  style->setParent(this);
  setStyle(style);
  connect(this, &QTreeWidget::currentItemChanged,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { SelectionMoved(current, previous); });
}

TTreeView::~TTreeView() = default;

TTreeNode* TTreeView::Selected() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : NodeOf(selected.first());
}

void TTreeView::SetSelected(TTreeNode* Node) {
  // Clearing the current item as well fires currentItemChanged, so AutoExpand collapses the node
  // that was selected.
  if (!Node) {
    clearSelection();
    setCurrentItem(nullptr);
    return;
  }
  setCurrentItem(Node);
  scrollToItem(Node);
}

TTreeNode* TTreeView::GetNodeAt(int X, int Y) const {
  return NodeOf(itemAt(X, Y));
}

void TTreeView::SetSortType(TSortType Value) {
  FSortType = Value;
  // The existing nodes are sorted once, and later ones are placed by AddChild. stNone leaves the
  // order as it is.
  if (Value == stText) sortItems(0, Qt::AscendingOrder);
}

void TTreeView::SetRowSelect(bool Value) {
  FRowSelect = Value;
  setSelectionBehavior(SelectRows);
  viewport()->update();
}

void TTreeView::SetHideSelection(bool Value) {
  FHideSelection = Value;
  QPalette colours = palette();
  const QPalette::ColorGroup shown = QPalette::Active;
  // When hidden, the inactive highlight takes the active base colours; when shown, it takes the
  // active highlight colours, so the unfocused tree looks as it does with the focus.
  colours.setColor(QPalette::Inactive, QPalette::Highlight,
                   colours.color(shown, Value ? QPalette::Base : QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(shown, Value ? QPalette::Text : QPalette::HighlightedText));
  setPalette(colours);
}

void TTreeView::SelectionMoved(QTreeWidgetItem* Current, QTreeWidgetItem* Previous) {
  if (!FAutoExpand) return;
  // Moving from A to its child A1 leaves A open, while moving from A to B closes A.
  if (Previous && Previous != Current && !(Current && NodeOf(Current)->HasAsParent(Previous)))
    Previous->setExpanded(false);
  if (Current) Current->setExpanded(true);
}

void TTreeView::mousePressEvent(QMouseEvent* Event) {
  const TMouseButton button = MouseButtonOf(*Event);
  const QPoint point = Event->position().toPoint();
  // A right press skips the base handling, so Qt neither selects nor moves the current item; with
  // RightClickSelect, the node under the mouse, if any, is selected. OnMouseDown follows for every
  // button.
  if (button != mbRight)
    QTreeWidget::mousePressEvent(Event);
  else if (FRightClickSelect)
    if (TTreeNode* node = GetNodeAt(point.x(), point.y())) SetSelected(node);
  Guarded([&] {
    if (OnMouseDown) OnMouseDown(this, button, ShiftStateOf(*Event), point.x(), point.y());
  });
}

void TTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
  QTreeWidget::mouseDoubleClickEvent(Event);
  Guarded([this] {
    if (OnDblClick) OnDblClick(this);
  });
}
