#pragma once
// The application object of a program with windows: created in main() after
// the QApplication, on the GUI thread, it installs the Qt implementations of
// the application services for its lifetime and puts the previous ones back
// when it goes:
// - the main-thread dispatcher and the timers on the Qt event loop;
// - the screen cursor as Qt's override cursor;
// - message boxes on QMessageBox;
// - the default exception handler: an error box captioned with the
//   application's title (the silent abort never reaches it). An exception
//   reported on another thread is shown on the GUI thread;
// - Qt's own texts (the line edit's menu, standard buttons) in Portuguese,
//   from Qt's pt_BR catalogue when it is installed; without it they stay in
//   English.

#include "framework/base/Application.h"

#include <memory>
#include <string>

class TMessageService;
class TMainThreadBackend;
class TQtMainThreadBackend;
class TQtMessageService;
class TQtScreen;
class TQtTimerService;
class TScreen;
class QTranslator;

class TQtApplication {
public:
  TQtApplication();
  ~TQtApplication();
  TQtApplication(const TQtApplication&) = delete;
  TQtApplication& operator=(const TQtApplication&) = delete;

  std::string Title() const { return ApplicationTitle(); }
  // Also becomes the QApplication's name. It is not the display name, which
  // some window systems append to every window's caption.
  void SetTitle(const std::string& Value);

private:
  std::unique_ptr<TQtMainThreadBackend> FDispatcher;
  std::unique_ptr<TQtTimerService> FTimers;
  std::unique_ptr<TQtScreen> FScreen;
  std::unique_ptr<TQtMessageService> FMessages;
  std::unique_ptr<QTranslator> FTranslator;

  TMainThreadBackend* FPreviousDispatcher;
  TTimerService* FPreviousTimers;
  TScreen* FPreviousScreen;
  TMessageService* FPreviousMessages;
  TExceptionHandler FPreviousHandler;
};
