/*
 * Installs Qt-backed service implementations for the application object's lifetime and keeps each
 * previous one to put back. Exceptions are reported in an error box on the GUI thread. The
 * destructor frees the owned components first, then restores the services in the reverse order of
 * their installation.
 */
#include "framework/gui/QtApplication.h"

#include "framework/base/Dialogs.h"
#include "framework/gui/QtMainThread.h"
#include "framework/gui/QtMessages.h"
#include "framework/gui/QtScreen.h"
#include "framework/win/System.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

TQtApplication* TheApplication = nullptr;

void ShowErrorBox(std::exception_ptr error) {
  MessageDlg(ExceptionMessage(error), mtError, mbOK, ApplicationTitle());
}

// From another thread the exception_ptr is copied into the posted task, which shows the box later
// on the main thread.
void ReportOnGuiThread(std::exception_ptr error) {
  if (IsMainThread())
    ShowErrorBox(error);
  else
    PostToMainThread([error] { ShowErrorBox(error); });
}

} // namespace

// The members are initialized in declaration order, so each service object exists before the Set
// call that installs it.
TQtApplication::TQtApplication()
    : TComponent(nullptr), FDispatcher(std::make_unique<TQtMainThreadBackend>()), FTimers(std::make_unique<TQtTimerService>()),
      FScreen(std::make_unique<TQtScreen>()), FMessages(std::make_unique<TQtMessageService>()),
      FPreviousDispatcher(SetMainThreadBackend(FDispatcher.get())),
      FPreviousTimers(SetTimerService(FTimers.get())), FPreviousScreen(SetScreen(FScreen.get())),
      FPreviousMessages(SetMessageService(FMessages.get())),
      FPreviousHandler(SetExceptionHandler(ReportOnGuiThread)) {
  auto translator = std::make_unique<QTranslator>();
  // The translator is kept only if it both loaded and installed; otherwise it is destroyed here.
  if (translator->load("qtbase_pt_BR", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator.get()))
    FTranslator = std::move(translator);
  QV_ASSERT(!TheApplication, "QtApplication");
  TheApplication = this;
}

TQtApplication::~TQtApplication() {
  // The windows go while the services they may use are still in place.
  DestroyComponents();
  TheApplication = nullptr;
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

void TQtApplication::Run() {
  if (FTerminated) return;
  if (FMainForm) FMainForm->Show();
  if (FTerminated) return; // the main form's activation may end the program
  QApplication::exec();
}

void TQtApplication::Terminate() {
  FTerminated = true;
  // exit ends the running event loop; before Run, FTerminated alone makes Run return.
  QCoreApplication::exit(0);
}

void TQtApplication::Notification(TComponent* AComponent, TOperation Operation) {
  // Keeps MainForm from pointing at a freed form.
  if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

TQtApplication* Application() {
  return TheApplication;
}
