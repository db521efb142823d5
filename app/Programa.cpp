#include "app/Programa.h"

#include "app/UDm.h"
#include "app/UPrincipal.h"
#include "app/USenha.h"
#include "app/USplash.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StatusBar.h"
#include "framework/gui/StdControls.h"

#include <QWidget>

void ExecutaPrograma(TQtApplication& Application, const std::vector<std::string>& Arguments) {
  Application.Initialize();
  // Only the institution's launcher starts the program.
  if (Arguments.empty() || Arguments[0] != "//RIDAZE") {
    Application.Terminate();
    return;
  }
  FSplash = new TFSplash(&Application);
  // An error of the start-up is shown once it has left here: the splash goes
  // first, or it would stand in front of the box.
  try {
    FSplash->Show();
    FSplash->Update();
    Application.SetTitle("Talmora - Quadrivio");
    Application.CreateForm(DM);
    FSplash->ProgressBar->StepBy(50);
    FSplash->StatusBar->Panels(0).SetText("Carregando Aplicação...");
    FSplash->StatusBar->repaint();
    Application.CreateForm(FPrincipal);
    FSplash->ProgressBar->StepBy(50);
  } catch (...) {
    delete FSplash;
    throw;
  }
  delete FSplash;
  if (AutenticaUsuario(CodUsuario, CodAplicacao, CodUnidade, NomeMaquina, Perfil, FiltroCursos))
    Application.Run();
  else
    Application.Terminate();
}
