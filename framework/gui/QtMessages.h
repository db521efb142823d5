#pragma once
// Message boxes on QMessageBox, with Portuguese button captions. A line break
// "\r" in the text shows as a new line. GUI thread only.

#include "framework/base/Dialogs.h"

class TQtMessageService : public TMessageService {
public:
  TModalResult Show(const TMessageBox& box) override;
};
