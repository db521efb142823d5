#pragma once
// The keyboard conventions every registration window shares: Esc closes the
// window, and Enter moves the focus to the next control as Tab does, except
// in the controls that use Enter themselves (grids, combo boxes, list boxes,
// memos). Neither key is taken from the control, which still sees it.

#include "framework/gui/Forms.h"

class TMaster : public TForm {
public:
  explicit TMaster(TComponent* AOwner);

  void FormKeyDown(int& Key);
  void FormKeyPress(char32_t& Key);
};
