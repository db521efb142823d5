#include "ui/MvDrawUtils.h"

#include "framework/base/Dialogs.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Screen.h"

void NotImplemented() {
  Screen().SetCursor(crDefault);
  MessageDlg("Function not yet implemented", mtInformation, mbOK);
  Abort();
}
