/*
 * A base form centred on the screen that previews keys: Esc closes it, and Enter moves the focus
 * on unless the focused widget is one that handles Enter itself.
 */
#include "app/UMaster.h"

#include "framework/gui/Controls.h"

#include <QWidget>

TMaster::TMaster(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Formulário Master");
  SetPosition(poScreenCenter);
  SetKeyPreview(true);
  OnKeyDown = [this](TPersistent*, int& Key, TShiftState) { FormKeyDown(Key); };
  OnKeyPress = [this](TPersistent*, char32_t& Key) { FormKeyPress(Key); };
}

void TMaster::FormKeyDown(int& Key) {
  if (Key == VK_ESCAPE) Close();
}

void TMaster::FormKeyPress(char32_t& Key) {
  // Only a carriage return counts as Enter here.
  if (Key == U'\r' && !StopsEnterNavigation(Widget()->focusWidget())) SelectNext();
}
