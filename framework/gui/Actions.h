#pragma once
// Actions: commands that menu items and buttons share. A TAction carries the
// caption, hint, shortcuts, enabled state and image of a command, and menu
// items and buttons bound to it follow them: a menu takes the action's
// QtAction() (QMenu::addAction), a tool button is bound with SetAction.
//
// The shortcuts work while the form that owns the action list is the active
// window. Triggering an enabled action, by menu, button or shortcut, calls
// Execute(): OnExecute when set, else the action's own command (none for a
// plain action). Exceptions go to the application's exception handler.
//
// Dataset actions act on the dataset of a data source and keep their enabled
// state in step with it at once, on every change of its state or data:
//   insert, edit   the dataset is browsing and can be modified
//   post, cancel   the dataset is inserting or editing
//   delete         the dataset has a record and can be modified
// none while the dataset is closed. OnExecute, when set, runs instead of the
// dataset's call.

#include "framework/base/Component.h"

#include <QIcon>
#include <QKeySequence>

#include <memory>
#include <string>
#include <vector>

class QAction;
class TActionList;
class TDataSource;

// The pictures that actions and buttons show, by index.
class TImageList : public TComponent {
public:
  explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}

  int Add(const QIcon& Image) {
    FImages.push_back(Image);
    return Count() - 1;
  }
  int Count() const { return static_cast<int>(FImages.size()); }
  // An empty icon for an index outside the list.
  QIcon Image(int Index) const {
    return Index >= 0 && Index < Count() ? FImages[static_cast<std::size_t>(Index)] : QIcon();
  }

private:
  std::vector<QIcon> FImages;
};

class TAction : public TComponent {
public:
  explicit TAction(TComponent* AOwner);
  ~TAction() override;

  TActionList* ActionList() const { return FActionList; }
  void SetActionList(TActionList* Value);

  // "&" marks the mnemonic letter.
  std::string Caption() const;
  void SetCaption(const std::string& Value);
  std::string Hint() const;
  void SetHint(const std::string& Value);
  QKeySequence ShortCut() const { return FShortCut; }
  void SetShortCut(const QKeySequence& Value);
  // Further keys that run the action as well.
  const std::vector<QKeySequence>& SecondaryShortCuts() const { return FSecondaryShortCuts; }
  void SetSecondaryShortCuts(const std::vector<QKeySequence>& Value);
  bool Enabled() const;
  void SetEnabled(bool Value);
  // Index into the action list's images; -1 for none.
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);

  // What menu items and buttons bind to.
  QAction* QtAction() const { return FAction.get(); }

  // Runs OnExecute, or the action's own command without one; false when the
  // action did nothing (disabled, or neither).
  virtual bool Execute();

  TNotifyEvent OnExecute;

protected:
  // The action's own command; false when it has none.
  virtual bool ExecuteTarget() { return false; }

private:
  friend class TActionList;

  void UpdateShortCuts();
  void UpdateImage();

  std::unique_ptr<QAction> FAction;
  TActionList* FActionList = nullptr;
  QKeySequence FShortCut;
  std::vector<QKeySequence> FSecondaryShortCuts;
  int FImageIndex = -1;
};

class TActionList : public TComponent {
public:
  explicit TActionList(TComponent* AOwner);
  ~TActionList() override;

  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* Value);
  int ActionCount() const { return static_cast<int>(FActions.size()); }
  TAction* Actions(int Index) const { return FActions.at(static_cast<std::size_t>(Index)); }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TAction;

  void AddAction(TAction* Action);
  void RemoveAction(TAction* Action);

  TImageList* FImages = nullptr;
  std::vector<TAction*> FActions;
};

enum TDataSetActionKind { dakInsert, dakEdit, dakDelete, dakPost, dakCancel };

class TDataSetAction : public TAction {
public:
  TDataSetAction(TComponent* AOwner, TDataSetActionKind Kind);
  ~TDataSetAction() override;

  TDataSetActionKind Kind() const { return FKind; }
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  // Recomputes Enabled from the dataset; the action does it on every change.
  void UpdateTarget();

protected:
  bool ExecuteTarget() override;

private:
  class TLink;

  TDataSetActionKind FKind;
  std::unique_ptr<TLink> FLink;
};
