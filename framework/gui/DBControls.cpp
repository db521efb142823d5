/*
 * Implements data-aware widgets that show a dataset field and write user changes back through
 * their data link. Each control wires the link's callbacks: data, editing and activity changes
 * redisplay the field or its read-only state, and OnUpdateData copies the widget's text or choice
 * into the field. Keys pass through TFieldBinding::FilterKey, which calls Reset on Escape and
 * swallows text-changing keys when the field cannot take input. Leaving a control runs ExitControl
 * under Guarded. The lookup combo also reads a second dataset into parallel lists of keys and
 * display texts.
 */
#include "framework/gui/DBControls.h"

#include "framework/data/DataSet.h"
#include "framework/gui/Guarded.h"
#include "framework/gui/Keys.h"

#include <QKeyEvent>
#include <QValidator>

namespace {

QString Text(const std::string& value) {
  return QString::fromStdString(value);
}

bool HoldsText(const TField* field) {
  const TFieldType type = field->DataType();
  return type == ftString || type == ftFixedChar || type == ftGuid;
}

} // namespace

// A text field holds Size bytes of UTF-8: an entry that would pass them is
// refused whole, so no character is ever cut in two.
class TByteLimitValidator : public QValidator {
public:
  using QValidator::QValidator;
  void SetMaxBytes(int value) { FMaxBytes = value; }

  State validate(QString& input, int&) const override {
    // A limit of 0 means none. With Size 3, "aé" (3 UTF-8 bytes) is accepted but "abé" (4 bytes)
    // is refused.
    return FMaxBytes > 0 && input.toUtf8().size() > FMaxBytes ? Invalid : Acceptable;
  }

private:
  int FMaxBytes = 0;
};

// --- TFieldBinding ----------------------------------------------------------------

bool TFieldBinding::AcceptsInput() const {
  // An inactive or unmodifiable link refuses input. Otherwise input is taken while already
  // editing, or when the data source would start editing by itself.
  if (!FDataLink.Active() || !FDataLink.CanModify()) return false;
  return FDataLink.Editing() || (DataSource() && DataSource()->AutoEdit());
}

bool TFieldBinding::FilterKey(QKeyEvent& Event) {
  if (Event.key() == Qt::Key_Escape) {
    FDataLink.Reset();
    Event.accept();
    return true;
  }
  // StartEditing is attempted only for a key that changes text and only when input is accepted.
  // When it fails the key is swallowed, so the widget never shows a change the field did not take.
  if (KeyChangesText(Event) && (!AcceptsInput() || !StartEditing())) {
    Event.accept();
    return true;
  }
  return false;
}

// --- TDBEdit ----------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* Parent) : QLineEdit(Parent), FLimit(new TByteLimitValidator(this)) {
  setValidator(FLimit);
  // textEdited fires only on user edits, not on setText, so showing the field never marks the
  // record modified.
  QObject::connect(this, &QLineEdit::textEdited, [this] { FDataLink.Modified(); });
  FDataLink.OnDataChange = [this] { ShowField(); };
  FDataLink.OnEditingChange = [this] { ShowField(); };
  FDataLink.OnActiveChange = [this] { UpdateInputState(); };
  FDataLink.OnUpdateData = [this] { Field()->SetText(text().toStdString()); };
  UpdateInputState();
}

// A field being edited shows its edit text, otherwise its display text. The
// text is left alone when it is already right, so that typing that starts
// editing keeps the cursor where it was.
void TDBEdit::ShowField() {
  const TField* field = Field();
  QString shown;
  if (field) shown = Text(FDataLink.Editing() ? field->Text() : field->DisplayText());
  // Only text-holding field types get a byte limit; for others 0 lifts it.
  FLimit->SetMaxBytes(field && HoldsText(field) ? field->Size() : 0);
  if (text() != shown) setText(shown);
  UpdateInputState();
}

void TDBEdit::UpdateInputState() {
  setReadOnly(!AcceptsInput());
}

void TDBEdit::keyPressEvent(QKeyEvent* Event) {
  if (!FilterKey(*Event)) {
    QLineEdit::keyPressEvent(Event);
    return;
  }
  // After Escape has reset the field, the restored text is selected; other swallowed keys do
  // nothing more.
  if (Event->key() == Qt::Key_Escape) selectAll();
}

void TDBEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  Guarded([this] { ExitControl(); });
}

// --- TDBMemo ----------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* Parent) : QPlainTextEdit(Parent) {
  QObject::connect(this, &QPlainTextEdit::textChanged, [this] {
    // textChanged also fires for setPlainText, so FShowing keeps a redisplay from counting as a
    // user change.
    if (!FShowing) FDataLink.Modified();
  });
  FDataLink.OnDataChange = [this] { ShowField(); };
  FDataLink.OnEditingChange = [this] { ShowField(); };
  FDataLink.OnActiveChange = [this] { ShowField(); };
  FDataLink.OnUpdateData = [this] { Field()->SetText(toPlainText().toStdString()); };
  ShowField();
}

void TDBMemo::ShowField() {
  const TField* field = Field();
  const QString shown = field ? Text(field->Text()) : QString();
  if (toPlainText() != shown) {
    FShowing = true;
    setPlainText(shown);
    FShowing = false;
  }
  setReadOnly(!AcceptsInput());
}

void TDBMemo::keyPressEvent(QKeyEvent* Event) {
  if (!FilterKey(*Event)) QPlainTextEdit::keyPressEvent(Event);
}

void TDBMemo::focusOutEvent(QFocusEvent* Event) {
  QPlainTextEdit::focusOutEvent(Event);
  Guarded([this] { ExitControl(); });
}

// --- TDBComboBox ------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget* Parent) : QComboBox(Parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  QObject::connect(lineEdit(), &QLineEdit::textEdited, [this] { Guarded([this] { UserChanged(); }); });
  QObject::connect(this, &QComboBox::activated, [this](int index) {
    Guarded([this, index] {
      const QString chosen = itemText(index);
      // When input is refused the field is shown again so the picked item does not stay selected.
      // Otherwise the picked text goes into the edit line and is reported as a change.
      if (!AcceptsInput() || !StartEditing()) {
        ShowField();
        return;
      }
      setEditText(chosen);
      UserChanged();
    });
  });
  FDataLink.OnDataChange = [this] { ShowField(); };
  FDataLink.OnEditingChange = [this] { ShowField(); };
  FDataLink.OnActiveChange = [this] { ShowField(); };
  FDataLink.OnUpdateData = [this] { Field()->SetText(currentText().toStdString()); };
  ShowField();
}

void TDBComboBox::SetItems(const std::vector<std::string>& Value) {
  clear();
  for (const std::string& item : Value)
    addItem(Text(item));
  ShowField();
}

void TDBComboBox::ShowField() {
  const TField* field = Field();
  const QString shown = field ? Text(FDataLink.Editing() ? field->Text() : field->DisplayText()) : QString();
  // Text not in the items makes findText return -1, which clears the selection. The edit line then
  // still shows the field's text.
  setCurrentIndex(findText(shown));
  if (currentText() != shown) setEditText(shown);
  lineEdit()->setReadOnly(!AcceptsInput());
}

void TDBComboBox::UserChanged() {
  FDataLink.Modified();
  if (OnChange) OnChange(this);
}

void TDBComboBox::showPopup() {
  // The list does not open while the field cannot take input.
  if (AcceptsInput()) QComboBox::showPopup();
}

void TDBComboBox::keyPressEvent(QKeyEvent* Event) {
  if (!FilterKey(*Event)) QComboBox::keyPressEvent(Event);
}

void TDBComboBox::focusOutEvent(QFocusEvent* Event) {
  QComboBox::focusOutEvent(Event);
  Guarded([this] { ExitControl(); });
}

// --- TDBLookupComboBox ------------------------------------------------------------

class TDBLookupComboBox::TListLink : public TDataLink {
public:
  explicit TListLink(TDBLookupComboBox& combo) : FCombo(combo) {}

protected:
  void ActiveChanged() override { FCombo.FillList(); }
  void DataSetChanged() override { FCombo.FillList(); }
  void LayoutChanged() override { FCombo.FillList(); }

private:
  TDBLookupComboBox& FCombo;
};

TDBLookupComboBox::TDBLookupComboBox(QWidget* Parent)
    : QComboBox(Parent), FListLink(std::make_unique<TListLink>(*this)) {
  QObject::connect(this, &QComboBox::activated, [this](int index) { Guarded([&] { ItemChosen(index); }); });
  FDataLink.OnDataChange = [this] {
    // Only a bound combo follows its field. A missing field selects nothing through a Null key.
    if (Bound()) SetKeyValue(Field() ? Field()->Value() : Null());
  };
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

TDataSource* TDBLookupComboBox::ListSource() const {
  return FListLink->DataSource();
}

void TDBLookupComboBox::SetListSource(TDataSource* Value) {
  FListLink->SetDataSource(Value);
  FillList();
}

void TDBLookupComboBox::SetKeyField(const std::string& Value) {
  FKeyField = Value;
  FillList();
}

void TDBLookupComboBox::SetListField(const std::string& Value) {
  FListField = Value;
  FillList();
}

void TDBLookupComboBox::SetKeyValue(const Variant& Value) {
  FKeyValue = Value;
  int index = -1;
  // A Null or Empty key selects nothing; otherwise the first equal key in FKeys wins.
  if (!VarIsNull(Value) && !Value.IsEmpty())
    for (std::size_t i = 0; i < FKeys.size() && index < 0; ++i)
      if (FKeys[i] == Value) index = static_cast<int>(i);
  setCurrentIndex(index);
}

// Reads the list dataset from its first record and puts it back where it was.
// A dataset being edited is not moved: it would post the change.
void TDBLookupComboBox::FillList() {
  // FFilling makes any call that arrives while the list dataset is being read return at once.
  if (FFilling) return;
  clear();
  FKeys.clear();
  TDataSet* dataSet = FListLink->DataSet();
  TField* key = FListLink->Active() ? dataSet->FindField(FKeyField) : nullptr;
  TField* shown = FListLink->Active() ? dataSet->FindField(FListField) : nullptr;
  if (key && shown && dataSet->State() == dsBrowse) {
    FFilling = true;
    const TDataSetBookmark where = dataSet->GetBookmark();
    dataSet->DisableControls();
    try {
      for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        FKeys.push_back(key->Value());
        addItem(Text(shown->DisplayText()));
      }
      // An empty bookmark leaves the dataset at its end rather than jumping back.
      if (!where.empty()) dataSet->GotoBookmark(where);
    } catch (...) {
      dataSet->EnableControls();
      FFilling = false;
      throw;
    }
    dataSet->EnableControls();
    FFilling = false;
  }
  // Reselects the remembered key in the rebuilt list, or nothing when it is no longer there.
  SetKeyValue(FKeyValue);
}

void TDBLookupComboBox::ItemChosen(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FKeys.size())) return;
  const Variant key = FKeys[static_cast<std::size_t>(Index)];
  // An unbound combo only moves the list dataset to the chosen record.
  if (!Bound()) {
    SetKeyValue(key);
    if (TDataSet* dataSet = FListLink->DataSet(); dataSet && FListLink->Active())
      dataSet->Locate(FKeyField, key, 0);
    return;
  }
  if (!Field() || !AcceptsInput() || !StartEditing()) {
    // Refused input puts the selection back on the key shown before the click.
    SetKeyValue(FKeyValue);
    return;
  }
  Field()->SetValue(key);
}

// --- TDBRadioGroup ----------------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(QWidget* Parent, const std::string& Caption) : TRadioGroup(Parent, Caption) {
  // The field's text is matched against the stored values, not the item captions.
  FDataLink.OnDataChange = [this] { SetValue(Field() ? Field()->Text() : std::string()); };
}

void TDBRadioGroup::SetValues(const std::vector<std::string>& Value) {
  FValues = Value;
  FDataLink.Reset();
}

std::string TDBRadioGroup::ValueOf(int Index) const {
  const auto i = static_cast<std::size_t>(Index);
  // Positions past FValues fall back to the item captions. With values ["M"] and items [Male,
  // Female], index 1 stores "Female".
  return i < FValues.size() ? FValues[i] : Items().at(i);
}

void TDBRadioGroup::SetValue(const std::string& Value) {
  int index = -1;
  for (int i = 0; i < static_cast<int>(Items().size()) && index < 0; ++i)
    if (ValueOf(i) == Value) index = i;
  SetItemIndex(index);
  // The button is always updated, but OnChange fires only when the value differs from the last
  // one.
  if (Value == FValue) return;
  FValue = Value;
  if (OnChange) OnChange(this);
}

void TDBRadioGroup::ItemClicked(int Index) {
  if (!Field() || !AcceptsInput() || !StartEditing()) {
    // A refused click reselects the button of the current value.
    SetValue(FValue);
    return;
  }
  // The field is written before the base class handles the click.
  Field()->SetText(ValueOf(Index));
  TRadioGroup::ItemClicked(Index);
}
