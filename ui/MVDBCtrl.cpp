#include "ui/MVDBCtrl.h"

#include "framework/base/DateTime.h"
#include "framework/base/FormatSettings.h"
#include "framework/data/DataSet.h"
#include "ui/DateUtil.h"
#include "ui/mvStrUtils.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cctype>

std::string BlankDateText(const std::string& Format) {
  std::string text = ReplaceStr(Format, "/", std::string(1, GetFormatSettings()->DateSeparator));
  for (char& c : text)
    if (const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        upper == 'Y' || upper == 'M' || upper == 'D')
      c = ' ';
  return text;
}

TDBDateEdit::TDBDateEdit(QWidget* Parent) : TCustomDateEdit(Parent) {
  TCustomComboEdit::SetReadOnly(true);
  FDataLink.OnDataChange = [this] { DataChanged(); };
  FDataLink.OnEditingChange = [this] { EditingChanged(); };
  FDataLink.OnUpdateData = [this] { UpdateField(); };
  OnDateChosen = [this](TPersistent*, TDateTime& Date, bool& Action) { DateChosenHandler(Date, Action); };
  SetAlwaysEnableButton(true);
  RefreshMask();
}

void TDBDateEdit::DataChanged() {
  if (EditMask() != DateMaskText()) SetEditMask(DateMaskText());
  SetDateValue(Field() ? Field()->AsDateTime() : EmptyDate);
}

void TDBDateEdit::EditingChanged() {
  TCustomComboEdit::SetReadOnly(!FDataLink.Editing());
  TField* field = Field();
  if (FDataLink.Editing() && DefaultToday() && field && field->AsDateTime() == EmptyDate)
    field->SetAsDateTime(Now());
}

// The field's time of day stays; the empty date clears the field.
void TDBDateEdit::WriteDate(TDateTime Date) {
  TField& field = *Field();
  if (Date == EmptyDate)
    field.Clear();
  else
    field.SetAsDateTime(ComposeDateTime(DateOf(Date), TimeOf(field.AsDateTime())));
}

// A text that is no date would read as the empty date and clear the field:
// it is refused instead.
void TDBDateEdit::UpdateField() {
  ValidateDateText();
  WriteDate(DateValue());
}

void TDBDateEdit::TakeValue(const Variant& Value) {
  if (Field()) WriteDate(VarIsClear(Value) ? EmptyDate : Value.AsDateTime());
  TCustomMaskEdit::Change();
}

void TDBDateEdit::DateChosenHandler(TDateTime&, bool& Action) {
  if (!Action) return;
  TDataSet* dataSet = FDataLink.DataSet();
  Action = dataSet && dataSet->CanModify() && EditCanModify();
}

bool TDBDateEdit::EditCanModify() {
  return FDataLink.Edit();
}

void TDBDateEdit::ApplyDate(TDateTime Value) {
  FDataLink.Edit();
  TCustomDateEdit::ApplyDate(Value);
}

void TDBDateEdit::RefreshMask() {
  TCustomDateEdit::RefreshMask();
  DataChanged();
}

void TDBDateEdit::Change() {
  if (!Formatting()) FDataLink.Modified();
  TCustomDateEdit::Change();
}

void TDBDateEdit::KeyDown(int& Key, TShiftState Shift) {
  TCustomDateEdit::KeyDown(Key, Shift);
  if (ReadOnly()) return;
  if (Key == VK_DELETE || (Key == VK_INSERT && Shift == ssShift)) FDataLink.Edit();
}

void TDBDateEdit::KeyPress(char32_t& Key) {
  TCustomDateEdit::KeyPress(Key);
  const bool digit = Key >= U'0' && Key <= U'9';
  if (Field() && Key >= U' ' && !digit && Key != static_cast<unsigned char>(GetFormatSettings()->DateSeparator)) {
    QApplication::beep();
    Key = 0;
  }
  switch (Key) {
  case U'\b':
  case U'\x16': // Ctrl+V
  case U'\x18': // Ctrl+X
    FDataLink.Edit();
    break;
  case U'\x1b':
    Reset();
    Key = 0;
    break;
  default:
    if (digit) FDataLink.Edit();
  }
}

void TDBDateEdit::Reset() {
  FDataLink.Reset();
  SelectAll();
}

void TDBDateEdit::PasteFromClipboard() {
  FDataLink.Edit();
  TCustomDateEdit::PasteFromClipboard();
}

void TDBDateEdit::CutToClipboard() {
  FDataLink.Edit();
  TCustomDateEdit::CutToClipboard();
}

// The focus cannot be kept from moving on, so it is called back once the
// move is over. Only an edit whose dataset edits has anything to hand over:
// otherwise a text that differs from the field gives way to the field, so that
// leaving never fails on a change the user could not make good.
void TDBDateEdit::ExitControl() {
  if (!FDataLink.Editing()) {
    if (FDataLink.IsModified()) FDataLink.Reset();
    return;
  }
  try {
    TCustomDateEdit::ExitControl();
    FDataLink.UpdateRecord();
  } catch (...) {
    SelectAll();
    if (CanFocus()) QTimer::singleShot(0, this, [self = QPointer<TDBDateEdit>(this)] {
        if (self && self->CanFocus()) self->setFocus();
      });
    throw;
  }
}

std::string TDBDateEdit::PaintCopyText() const {
  const TField* field = Field();
  if (!field) return Text();
  if (field->IsNull()) return BlankDateText(DateFormat());
  return FormatDateTime(DateFormat(), field->AsDateTime());
}
