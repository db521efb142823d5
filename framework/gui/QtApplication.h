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
//
// It is also the owner of the program's lasting windows and data modules.
// CreateForm makes one and stores it in the program's variable for it before
// its OnCreate runs; the first form made this way is the main form. Run shows
// the main form and runs the event loop until Terminate is called or the main
// form closes; a program that terminates before Run never shows a window, as
// Run then returns at once. The application frees what it owns when it goes
// (or when the program calls DestroyComponents), without closing the windows:
// their OnClose does not run.
// Only one application object lives at a time.

#include "framework/base/Application.h"
#include "framework/base/Component.h"
#include "framework/gui/Forms.h"

#include <memory>
#include <string>
#include <type_traits>

class TMessageService;
class TMainThreadBackend;
class TQtMainThreadBackend;
class TQtMessageService;
class TQtScreen;
class TQtTimerService;
class TScreen;
class QTranslator;

class TQtApplication : public TComponent {
public:
  TQtApplication();
  ~TQtApplication() override;
  TQtApplication(const TQtApplication&) = delete;
  TQtApplication& operator=(const TQtApplication&) = delete;

  std::string Title() const { return ApplicationTitle(); }
  // Also becomes the QApplication's name. It is not the display name, which
  // some window systems append to every window's caption.
  void SetTitle(const std::string& Value);

  // Qt is ready once the QApplication exists; kept for the program's own
  // start-up order.
  void Initialize() {}
  template <class T> void CreateForm(T*& Reference) {
    T* instance = new T(this);
    Reference = instance;
    if constexpr (std::is_base_of_v<TForm, T>)
      if (!FMainForm) FMainForm = instance;
    instance->AfterConstruction();
  }
  // Null until the first form is created; cleared when it is freed.
  TForm* MainForm() const { return FMainForm; }
  void Run();
  // Ends Run's event loop and every modal loop inside it; before Run, makes
  // Run return at once.
  void Terminate();
  bool Terminated() const { return FTerminated; }
  using TComponent::DestroyComponents;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TForm* FMainForm = nullptr;
  bool FTerminated = false;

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

// The living application object; null when there is none.
TQtApplication* Application();
