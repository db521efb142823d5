/*
 * Builds the plain controls on Qt widgets: each constructor passes the caption and parent on.
 * Clicks reach OnClick through Guarded, and the edit draws its password character through a proxy
 * style that it owns. The radio group keeps its buttons in a QButtonGroup whose ids are the item
 * indexes and lays them out in a grid column by column.
 */
#include "framework/gui/StdControls.h"

#include "framework/gui/Actions.h"
#include "framework/gui/Guarded.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>

#include <algorithm>

namespace {

QString Text(const std::string& value) {
  return QString::fromStdString(value);
}

// Qt draws a password as bullets of the style's choosing; the program's
// windows show the character they name.
class TPasswordStyle : public QProxyStyle {
public:
  explicit TPasswordStyle(char32_t ch) : FChar(ch) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // The hint's value is the character's code point, which the line edit draws for each typed
    // character.
    if (hint == SH_LineEdit_PasswordCharacter) return static_cast<int>(FChar);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

private:
  char32_t FChar;
};

} // namespace

TLabel::TLabel(QWidget* Parent, const std::string& Caption) : QLabel(Text(Caption), Parent) {}

TEdit::TEdit(QWidget* Parent) : QLineEdit(Parent) {}

void TEdit::SetPasswordChar(char32_t Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  // The old style is kept until the new one is set, so the edit never points at a deleted style.
  QStyle* previous = style();
  if (Value == 0) {
    setEchoMode(Normal);
    setStyle(nullptr);
  } else {
    auto* proxy = new TPasswordStyle(Value);
    // Parented to the edit, so a proxy that is still set when the edit goes is deleted with it.
    proxy->setParent(this);
    setStyle(proxy);
    setEchoMode(Password);
  }
  // Only a proxy of ours is deleted; any other style the edit had is not its to free.
  if (dynamic_cast<TPasswordStyle*>(previous)) delete previous;
}

TCheckBox::TCheckBox(QWidget* Parent, const std::string& Caption) : QCheckBox(Text(Caption), Parent) {}

// A panel is opaque, as the platform's is: one shown over other controls of its
// window hides them.
TPanel::TPanel(QWidget* Parent) : QFrame(Parent) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);
}

TGroupBox::TGroupBox(QWidget* Parent, const std::string& Caption) : QGroupBox(Text(Caption), Parent) {}

TButton::TButton(QWidget* Parent, const std::string& Caption) : QPushButton(Text(Caption), Parent) {
  connect(this, &QPushButton::clicked, [this] {
    Guarded([this] {
      if (OnClick) OnClick(this);
    });
  });
}

TToolButton::TToolButton(QWidget* Parent, TAction* Action) : QToolButton(Parent) {
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  if (Action) SetAction(Action);
}

void TToolButton::SetAction(TAction* Action) {
  setDefaultAction(Action ? Action->QtAction() : nullptr);
}

TRadioGroup::TRadioGroup(QWidget* Parent, const std::string& Caption)
    : QGroupBox(Text(Caption), Parent), FButtons(new QButtonGroup(this)), FLayout(new QGridLayout(this)) {
  // idClicked follows clicks only, so a check made by SetItemIndex does not fire OnClick.
  QObject::connect(FButtons, &QButtonGroup::idClicked, [this](int id) { Guarded([&] { ItemClicked(id); }); });
}

void TRadioGroup::SetItems(const std::vector<std::string>& Value) {
  // Deleting a button takes it out of the group and the layout; afterwards no item is checked and
  // ItemIndex is -1.
  for (QAbstractButton* button : FButtons->buttons())
    delete button;
  FItems = Value;
  for (std::size_t i = 0; i < FItems.size(); ++i)
    FButtons->addButton(new QRadioButton(Text(FItems[i]), this), static_cast<int>(i));
  ArrangeButtons();
}

void TRadioGroup::SetColumns(int Value) {
  // At least one column, so ArrangeButtons never divides by zero.
  FColumns = std::max(Value, 1);
  ArrangeButtons();
}

int TRadioGroup::ItemIndex() const {
  return FButtons->checkedId();
}

void TRadioGroup::SetItemIndex(int Value) {
  if (QAbstractButton* button = FButtons->button(Value)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group never lets its last checked button go.
  FButtons->setExclusive(false);
  // Any index without a button, -1 included, leaves no item checked.
  for (QAbstractButton* button : FButtons->buttons())
    button->setChecked(false);
  FButtons->setExclusive(true);
}

void TRadioGroup::ItemClicked(int) {
  if (OnClick) OnClick(this);
}

// Items fill the columns top to bottom, as many rows as the longest column.
void TRadioGroup::ArrangeButtons() {
  const int count = static_cast<int>(FItems.size());
  // Rows are rounded up: 5 items in 2 columns give 3 rows, and items 3 and 4 go to rows 0 and 1 of
  // the second column.
  const int rows = (count + FColumns - 1) / FColumns;
  for (int i = 0; i < count; ++i)
    FLayout->addWidget(FButtons->button(i), i % std::max(rows, 1), i / std::max(rows, 1));
}

TProgressBar::TProgressBar(QWidget* Parent) : QProgressBar(Parent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(false);
}

void TProgressBar::SetPosition(int Value) {
  // With the range 0 to 100, StepBy(30) from 90 stops at 100.
  setValue(std::clamp(Value, minimum(), maximum()));
}

TImage::TImage(QWidget* Parent) : QWidget(Parent) {
  FPicture.OnChange = [this](TPersistent*) {
    // A graphic loaded into the picture takes on the control's current Transparent setting.
    if (TGraphic* graphic = FPicture.Graphic()) graphic->SetTransparent(FTransparent);
    update();
  };
}

void TImage::SetCenter(bool Value) {
  FCenter = Value;
  update();
}

void TImage::SetStretch(bool Value) {
  FStretch = Value;
  update();
}

void TImage::SetTransparent(bool Value) {
  FTransparent = Value;
  if (TGraphic* graphic = FPicture.Graphic()) graphic->SetTransparent(Value);
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  const TGraphic* graphic = FPicture.Graphic();
  if (!graphic || graphic->Empty()) return;
  QPainter painter(this);
  QRect target(0, 0, graphic->Width(), graphic->Height());
  // Stretch wins over Center. Centred, a 40x20 graphic in a 100x60 control is drawn at (30, 20).
  if (FStretch)
    target = rect();
  else if (FCenter)
    target.moveCenter(rect().center());
  graphic->Draw(painter, target);
}
