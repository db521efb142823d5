#pragma once
// The main window: the program's menu, its background picture and a status
// bar with the session's teaching unit, the version and the database in use.
//
// Each time the window becomes the active one (when first shown, and again
// whenever a window or a box of the program over it closes) it logs the shared
// session off and on again, to the host of the settings, which commits what a
// registration window left open. A failed reconnect is reported once: the
// activation its own error box causes when it closes does not try again.
//
// The use ends by "Sair" or by closing the window; either deletes this use's
// audit row once and ends the program, also when the deletion fails (it is
// reported first, and the next login finds the row left over).

#include "framework/gui/Forms.h"

#include <string>

class QFrame;
class TAction;
class TActionList;
class TImage;
class TImageList;
class TMainMenu;
class TStatusBar;

// The session's values, written once by the login before the main loop.
extern int CodUsuario;
extern int CodAplicacao;
extern int CodUnidade; // the teaching unit the session works in
extern std::string NomeMaquina;
extern std::string Perfil;
extern std::string FiltroCursos;

class TFPrincipal : public TForm {
public:
  explicit TFPrincipal(TComponent* AOwner);
  ~TFPrincipal() override;

  void FormActivate();
  void FormClose(TCloseAction& Action);
  void PRINCIPAL_CadSetoresExecute();
  void PRINCIPAL_ListarSetoresExecute();
  void m01_SairExecute();
  void m03_SobreExecute();

  TImage* Image1;
  QFrame* linha1;
  TStatusBar* StatusBar1;
  TImageList* ImageList;
  TActionList* ActionList;
  TAction* PRINCIPAL_CadSetores;
  TAction* PRINCIPAL_ListarSetores;
  TAction* PRINCIPAL_CadPseudonimos;
  TAction* m01_Sair;
  TAction* m03_Topicos;
  TAction* m03_Sobre;
  TMainMenu* MainMenu;

private:
  void BuildActions();
  void BuildMenu();
  void BuildControls();
  void Reconnect();
  // Deletes the audit row of this use; a failure is reported and the use
  // still ends.
  void EndUse();

  bool FReportingReconnectError = false;
};

extern TFPrincipal* FPrincipal;
