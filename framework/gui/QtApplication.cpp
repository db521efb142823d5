#include "framework/gui/QtApplication.h"

#include "framework/base/Dialogs.h"
#include "framework/gui/QtMainThread.h"
#include "framework/gui/QtMessages.h"
#include "framework/gui/QtScreen.h"
#include "framework/win/System.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

void ShowErrorBox(std::exception_ptr error) {
  MessageDlg(ExceptionMessage(error), mtError, mbOK, ApplicationTitle());
}

void ReportOnGuiThread(std::exception_ptr error) {
  if (IsMainThread())
    ShowErrorBox(error);
  else
    PostToMainThread([error] { ShowErrorBox(error); });
}

} // namespace

TQtApplication::TQtApplication()
    : FDispatcher(std::make_unique<TQtMainThreadBackend>()), FTimers(std::make_unique<TQtTimerService>()),
      FScreen(std::make_unique<TQtScreen>()), FMessages(std::make_unique<TQtMessageService>()),
      FPreviousDispatcher(SetMainThreadBackend(FDispatcher.get())),
      FPreviousTimers(SetTimerService(FTimers.get())), FPreviousScreen(SetScreen(FScreen.get())),
      FPreviousMessages(SetMessageService(FMessages.get())),
      FPreviousHandler(SetExceptionHandler(ReportOnGuiThread)) {
  auto translator = std::make_unique<QTranslator>();
  if (translator->load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator.get()))
    FTranslator = std::move(translator);
}

TQtApplication::~TQtApplication() {
  if (FTranslator) QCoreApplication::removeTranslator(FTranslator.get());
  SetExceptionHandler(FPreviousHandler);
  SetMessageService(FPreviousMessages);
  SetScreen(FPreviousScreen);
  SetTimerService(FPreviousTimers);
  SetMainThreadBackend(FPreviousDispatcher);
}

void TQtApplication::SetTitle(const std::string& Value) {
  SetApplicationTitle(Value);
  QCoreApplication::setApplicationName(QString::fromStdString(Value));
}
