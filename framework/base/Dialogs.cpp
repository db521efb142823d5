/*
 * Routes every message box to one service. MessageDlg fills in an empty caption from the box's
 * kind and holds a window-stack scope for the call. It then passes the box to the installed
 * service or, when none is installed, to a static one that prints caption and text to standard
 * error and answers the default button.
 */
#include "framework/base/Dialogs.h"

#include "framework/base/Application.h"
#include "framework/base/WindowStack.h"

#include <cstdio>
#include <utility>

namespace {

class TStandardErrorMessages : public TMessageService {
public:
  TModalResult Show(const TMessageBox& box) override {
    std::fprintf(stderr, "%s: %s\n", box.Caption.c_str(), box.Text.c_str());
    return DefaultButtonResult(box.Buttons);
  }
};

TMessageService* InstalledService = nullptr;

TMessageService& DefaultService() {
  static TStandardErrorMessages service;
  return service;
}

std::string KindTitle(TMsgDlgType kind) {
  switch (kind) {
  case mtWarning:
    return "Aviso";
  case mtError:
    return "Erro";
  case mtInformation:
    return "Informação";
  case mtConfirmation:
    return "Confirmação";
  case mtCustom:
    break;
  }
  // mtCustom, and any value outside the enumeration, falls through to the application's title.
  return ApplicationTitle();
}

} // namespace

TMessageService& MessageService() {
  return InstalledService ? *InstalledService : DefaultService();
}

TMessageService* SetMessageService(TMessageService* service) {
  // Returns the previous installed pointer, which is nullptr while the default was in use.
  return std::exchange(InstalledService, service);
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                        const std::string& caption) {
  TModalBoxScope onTop;
  return MessageService().Show(TMessageBox{kind, caption.empty() ? KindTitle(kind) : caption, text, buttons});
}

TModalResult DefaultButtonResult(TMsgDlgButtons buttons) {
  return buttons == mbOK ? mrOk : mrYes;
}
