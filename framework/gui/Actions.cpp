/*
 * Implements actions backed by a QAction that carries caption, hint, shortcuts, enabled state and
 * icon, so bound widgets follow them. A TAction and its TActionList keep each other in step:
 * SetActionList removes the action from its old list and adds it to the new one. The list attaches
 * the QAction to the owning form's widget and supplies the icon by index from its images.
 * TDataSetAction watches its data source through a TDataLink subclass and recomputes Enabled on
 * every notification. Its ExecuteTarget calls the dataset method that matches its kind.
 */
#include "framework/gui/Actions.h"

#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/gui/Forms.h"
#include "framework/gui/Guarded.h"

#include <QAction>
#include <QWidget>

#include <algorithm>

// --- TAction ----------------------------------------------------------------------

TAction::TAction(TComponent* AOwner) : TComponent(AOwner), FAction(std::make_unique<QAction>()) {
  // Guarded wraps Execute so that exceptions from a trigger go to the application's exception
  // handler; Execute's result is discarded.
  QObject::connect(FAction.get(), &QAction::triggered, [this] { Guarded([this] { Execute(); }); });
}

TAction::~TAction() {
  Destroying();
  // Unlinking removes this pointer from the list's FActions and takes the QAction off the form's
  // widget before it is destroyed.
  SetActionList(nullptr);
}

void TAction::SetActionList(TActionList* Value) {
  // Returning on the same list keeps the action from being pushed into FActions twice.
  if (Value == FActionList) return;
  if (FActionList) FActionList->RemoveAction(this);
  FActionList = Value;
  if (Value) Value->AddAction(this);
  // The icon comes from the list's images, so changing lists can change or drop it.
  UpdateImage();
}

std::string TAction::Caption() const {
  return FAction->text().toStdString();
}

// Buttons show the caption whole: Qt's own icon text would drop a trailing
// "...".
void TAction::SetCaption(const std::string& Value) {
  const QString caption = QString::fromStdString(Value);
  FAction->setText(caption);
  FAction->setIconText(caption);
}

std::string TAction::Hint() const {
  return FAction->toolTip().toStdString();
}

void TAction::SetHint(const std::string& Value) {
  const QString hint = QString::fromStdString(Value);
  FAction->setToolTip(hint);
  // The hint serves both as tooltip and as status-bar text.
  FAction->setStatusTip(hint);
}

void TAction::SetShortCut(const QKeySequence& Value) {
  FShortCut = Value;
  UpdateShortCuts();
}

void TAction::SetSecondaryShortCuts(const std::vector<QKeySequence>& Value) {
  FSecondaryShortCuts = Value;
  UpdateShortCuts();
}

bool TAction::Enabled() const {
  return FAction->isEnabled();
}

void TAction::SetEnabled(bool Value) {
  FAction->setEnabled(Value);
}

void TAction::SetImageIndex(int Value) {
  FImageIndex = Value;
  UpdateImage();
}

bool TAction::Execute() {
  if (!Enabled()) return false;
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  return ExecuteTarget();
}

void TAction::UpdateShortCuts() {
  QList<QKeySequence> keys;
  // An empty primary shortcut is left out; the secondaries follow in order, so Ctrl+S with [F2]
  // gives [Ctrl+S, F2].
  if (!FShortCut.isEmpty()) keys.append(FShortCut);
  for (const QKeySequence& key : FSecondaryShortCuts)
    keys.append(key);
  FAction->setShortcuts(keys);
}

void TAction::UpdateImage() {
  TImageList* images = FActionList ? FActionList->Images() : nullptr;
  // No list, a list without images, or an index outside the image list, such as the default -1,
  // all give an empty icon.
  FAction->setIcon(images ? images->Image(FImageIndex) : QIcon());
}

// --- TActionList ------------------------------------------------------------------

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {}

TActionList::~TActionList() {
  Destroying();
  // Iterates over a copy because SetActionList(nullptr) calls RemoveAction, which erases from
  // FActions during the loop.
  for (TAction* action : std::vector<TAction*>(FActions))
    action->SetActionList(nullptr);
}

void TActionList::SetImages(TImageList* Value) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  // Registering for free notification lets Notification drop FImages when the image list is
  // destroyed.
  if (Value) Value->FreeNotification(this);
  for (TAction* action : FActions)
    action->UpdateImage();
}

void TActionList::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

// The shortcuts of a form's actions work in the form's window.
void TActionList::AddAction(TAction* Action) {
  FActions.push_back(Action);
  // Only an owner that is a form gets the QAction added to its widget; without one the shortcuts
  // are attached to no window.
  if (auto* form = dynamic_cast<TForm*>(Owner())) form->Widget()->addAction(Action->QtAction());
}

void TActionList::RemoveAction(TAction* Action) {
  FActions.erase(std::remove(FActions.begin(), FActions.end(), Action), FActions.end());
  if (auto* form = dynamic_cast<TForm*>(Owner())) form->Widget()->removeAction(Action->QtAction());
}

// --- TDataSetAction ---------------------------------------------------------------

class TDataSetAction::TLink : public TDataLink {
public:
  explicit TLink(TDataSetAction& action) : FAction(action) {}

protected:
  void ActiveChanged() override { FAction.UpdateTarget(); }
  void EditingChanged() override { FAction.UpdateTarget(); }
  void DataSetChanged() override { FAction.UpdateTarget(); }
  void DataSetScrolled(int) override { FAction.UpdateTarget(); }
  void RecordChanged(TField*) override { FAction.UpdateTarget(); }

private:
  TDataSetAction& FAction;
};

TDataSetAction::TDataSetAction(TComponent* AOwner, TDataSetActionKind Kind)
    : TAction(AOwner), FKind(Kind), FLink(std::make_unique<TLink>(*this)) {
  // Runs at construction so Enabled reflects the link from the start.
  UpdateTarget();
}

TDataSetAction::~TDataSetAction() = default;

TDataSource* TDataSetAction::DataSource() const {
  return FLink->DataSource();
}

void TDataSetAction::SetDataSource(TDataSource* Value) {
  FLink->SetDataSource(Value);
  UpdateTarget();
}

void TDataSetAction::UpdateTarget() {
  TDataSet* dataSet = FLink->DataSet();
  // An inactive link or a missing dataset disables every kind.
  if (!FLink->Active() || !dataSet) {
    SetEnabled(false);
    return;
  }
  const TDataSetState state = dataSet->State();
  const bool editing = state == dsEdit || state == dsInsert;
  switch (FKind) {
  case dakInsert:
  case dakEdit:
    SetEnabled(state == dsBrowse && dataSet->CanModify());
    break;
  case dakDelete:
    // Delete checks no state, so it stays enabled in dsEdit or dsInsert as long as the dataset has
    // a record and can be modified.
    SetEnabled(!dataSet->IsEmpty() && dataSet->CanModify());
    break;
  case dakPost:
  case dakCancel:
    SetEnabled(editing);
    break;
  }
}

// Reached only when OnExecute is unset. Without a dataset it returns false, and Execute reports
// that nothing was done.
bool TDataSetAction::ExecuteTarget() {
  TDataSet* dataSet = FLink->DataSet();
  if (!dataSet) return false;
  switch (FKind) {
  case dakInsert:
    dataSet->Insert();
    break;
  case dakEdit:
    dataSet->Edit();
    break;
  case dakDelete:
    dataSet->Delete();
    break;
  case dakPost:
    dataSet->Post();
    break;
  case dakCancel:
    dataSet->Cancel();
    break;
  }
  return true;
}
