#pragma once
// TTreeView: a tree of text nodes, each with its children.
//
// The nodes in the tree's overall order are the top-level nodes and, after
// each node, its children in the same order, depth first: node 0 is the
// first top-level node, and a node's AbsoluteIndex is its place in that order.
// Items() reaches the nodes by absolute index and adds, clears and suspends
// them.
//
// With SortType stText the children of every node (and the top-level nodes)
// are kept in the order of their texts: a node is put in its place when it is
// added. Texts compare character by character ("1.10. A" before "1.2. B"), and
// a node goes after the siblings whose text equals its own.
//
// The texts are the program's: the user cannot edit them (the tree is
// read-only).
//
// Behaviour the view can be given:
// - AutoExpand: a node expands when it is selected, and the node that was
//   selected collapses unless it holds the new one.
// - RowSelect: the selection covers the whole row, the indent included.
// - HideSelection (off at first): the selection is not shown while the tree
//   has no focus. Off, it shows as it does with the focus.
// - RightClickSelect: a right click selects the node under the mouse (without
//   it, only the left button selects).
// - Indent: how far, in pixels, a child stands to the right of its parent.
// OnMouseDown runs after the view's own handling of the press (a right click
// has selected by then), OnDblClick after the view's (which expands or
// collapses the node).

#include "framework/gui/Controls.h"
#include "framework/gui/Mouse.h"

#include <QTreeWidget>

#include <string>

class TTreeView;

class TTreeNode : public QTreeWidgetItem {
public:
  std::string Text() const;

  // Null for a top-level node.
  TTreeNode* Parent() const;
  int Count() const { return childCount(); }
  TTreeNode* Item(int Index) const;
  // The next node in the tree's overall order; null after the last.
  TTreeNode* GetNext() const;
  int AbsoluteIndex() const;
  // 0 for a top-level node.
  int Level() const;
  bool Expanded() const { return isExpanded(); }
  void SetExpanded(bool Value) { setExpanded(Value); }
  // Node is this node's parent, or its parent's parent, and so on.
  bool HasAsParent(const QTreeWidgetItem* Node) const;

private:
  friend class TTreeNodes;
  explicit TTreeNode(const std::string& Text);
};

enum TSortType { stNone, stText };

class TTreeNodes {
public:
  explicit TTreeNodes(TTreeView& Owner) : FOwner(Owner) {}

  // All nodes, at every level.
  int Count() const;
  // The node at an absolute index; null outside 0..Count()-1.
  TTreeNode* Item(int AbsoluteIndex) const;
  TTreeNode* GetFirstNode() const;

  // A top-level node when Parent is null.
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& Text);
  void Clear();

  // The tree is not painted between the two; updates nest.
  void BeginUpdate();
  void EndUpdate();

private:
  // Index at which a node of Text goes among the children of Parent (the
  // top-level nodes when null), as the tree sorts.
  int PlaceOf(const QTreeWidgetItem* Parent, const QString& Text) const;

  TTreeView& FOwner;
  int FUpdateCount = 0;
};

class TTreeView : public QTreeWidget, public TControl {
public:
  explicit TTreeView(QWidget* Parent);
  ~TTreeView() override;

  TTreeNodes& Items() { return FItems; }
  const TTreeNodes& Items() const { return FItems; }
  // Null when no node is selected. Selecting makes the node visible.
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* Node);
  // The node whose row holds the point (in the control's client area, where
  // OnMouseDown's points are); null on none.
  TTreeNode* GetNodeAt(int X, int Y) const;

  TSortType SortType() const { return FSortType; }
  // stText sorts the nodes there are at once.
  void SetSortType(TSortType Value);
  bool AutoExpand() const { return FAutoExpand; }
  void SetAutoExpand(bool Value) { FAutoExpand = Value; }
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool RightClickSelect() const { return FRightClickSelect; }
  void SetRightClickSelect(bool Value) { FRightClickSelect = Value; }
  int Indent() const { return indentation(); }
  void SetIndent(int Value) { setIndentation(Value); }

  TMouseEvent OnMouseDown;
  TNotifyEvent OnDblClick;

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
  void SelectionMoved(QTreeWidgetItem* Current, QTreeWidgetItem* Previous);

  TTreeNodes FItems{*this};
  TSortType FSortType = stNone;
  bool FAutoExpand = false;
  bool FRowSelect = false;
  bool FHideSelection = false;
  bool FRightClickSelect = false;
};
