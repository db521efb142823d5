#pragma once
// The login window: who is at the keyboard (registration number and
// password, checked against the users table), whether that user may run this
// program (found by its executable name), the teaching unit the session works
// in (by the user's profile), and the audit row of this use for user,
// program and machine. The same window changes a user's password.
//
// Passwords are compared and stored as MD5Print(MD5String(text)). Every
// refusal is an information box captioned "Atenção"; database errors are not
// caught here and reach the application's exception handler, the window
// staying open. The window's session (ConexaoSenha) logs on with the
// program's account and the settings of AppSettings.h, and commits after
// every statement.

#include "framework/gui/Forms.h"

#include <string>

class TButton;
class TDataSource;
class TEdit;
class TGroupBox;
class TLabel;
class TMvLabel;
class TOraQuery;
class TOraSession;
class TPanel;
class TSecretPanel;

// The values the login hands to the program, kept here until AutenticaUsuario
// copies them out.
namespace USenha {
extern bool Autenticado; // the login's result
extern int Tentativas;   // failed look-ups of the login and the password change; 3 ends the login
extern int CodUsuario;
extern int CodAplicacao;
extern int CodUnidade; // -1 until a profile sets it
extern std::string FiltroCursos;
extern std::string NomeMaquina;
extern std::string Perfil;
} // namespace USenha

class TFrmSenha : public TForm {
public:
  // Connects ConexaoSenha: a database that cannot be reached raises here.
  explicit TFrmSenha(TComponent* AOwner);
  ~TFrmSenha() override;

  // Records the start of this use in the audit table: a new row dated today
  // (time 00:00:00), or, when an earlier use on this machine was not ended,
  // that row restarted at the current date and time after a box saying so.
  bool IniciaUsoAplicacao(int ACodUsuario, int ACodAplicacao, const std::string& ANomeMaquina);
  // Enables or disables the three login buttons together.
  void Habilita(bool Value);

  // Handlers, in the order a user meets them. The keys of the edits call
  // them whatever the buttons' state.
  void FormCreate();
  void btnOKClick();
  void btnCancelarClick();
  void btnAlterarClick();
  void btnSenhaOKClick();
  void btnSenhaCancClick();
  void FormClose(TCloseAction& Action);

  TOraSession* ConexaoSenha;
  TOraQuery* qryUsuario;
  TOraQuery* qryAutoriza;
  TOraQuery* qryUsos;
  TOraQuery* qryDeletaUsos;
  TOraQuery* QryUnidades;
  TDataSource* DSUnidades;
  TOraQuery* QryCursos;

  TMvLabel* lblTitulo;
  TPanel* PanelLogin;
  TEdit* edtMatricula;
  TEdit* edtSenha;
  TSecretPanel* SecretPanel1;
  TButton* btnOK;
  TButton* btnCancelar;
  TButton* btnAlterar;
  TPanel* PanelAlterar;
  TGroupBox* GroupAlterar;
  TEdit* edtNovaSenha;
  TEdit* edtConfirmacao;
  TButton* btnSenhaOK;
  TButton* btnSenhaCanc;
  TLabel* panelMaquina;
  TLabel* PanelData;
  TLabel* PanelHora;

private:
  void BuildControls();
  void BuildQueries();
  // False, after a box and with the focus on it, when a field is empty.
  bool CamposInformados();
  // Opens qryUsuario on the typed registration and password.
  void LocalizaUsuario();
  // The teaching unit and course filter of the user's profile.
  void AplicaPerfil(const std::string& APerfil);
  void SelecionaUnidade();
  void MontaFiltroCursos();
};

extern TFrmSenha* FrmSenha;

// Shows the login window (the application's, freeing itself when closed)
// modally and copies the session values out; true when the user logged in.
bool AutenticaUsuario(int& ACodUsuario, int& ACodAplicacao, int& ACodUnidade, std::string& ANomeMaquina,
                      std::string& APerfil, std::string& AFiltroCursos);

// Deletes the audit row of this use, committed at once, through a session of
// its own that lives only for the deletion. Errors pass on to the caller.
void FinalizaUsoAplicacao(int ACodUsuario, int ACodAplicacao, const std::string& ANomeMaquina);

// The machine name: the registry value "ComputerName" of the first of three
// keys that gives one (each opened without being created); empty when none
// does.
std::string ObtemNomeMaquina();

// The name the program is registered under in the applications table: a file
// name ending in "exe" (any case), as the launcher starts the program
// ("PROGRAMA.1234exe"), loses its last seven characters and gains "exe"; any
// other name gains ".EXE"; then a to z are upper-cased ("PROGRAMA.EXE").
std::string NomeExecutavel(const std::string& FileName);
// The running program's file name, without its folder. Tests set another.
std::string ProgramFileName();
void SetProgramFileName(std::string FileName);
