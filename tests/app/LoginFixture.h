#pragma once
// The login window on the demo database: the program known as QUADRIVIO.EXE,
// the clock pinned, scripted message boxes and modal windows, and a way to
// run AutenticaUsuario as a user who types pairs into the window.

#include "app/MD5.h"
#include "app/USenha.h"
#include "framework/base/DateTime.h"
#include "framework/gui/StdControls.h"
#include "tests/app/AppDatabaseFixture.h"
#include "tests/support/Scripted.h"
#include "ui/MvSecretPanel.h"

#include <QTest>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The six values AutenticaUsuario hands back, and its answer.
struct TLoginResult {
  bool Autenticado = false;
  int CodUsuario = -99;
  int CodAplicacao = -99;
  int CodUnidade = -99;
  std::string NomeMaquina;
  std::string Perfil;
  std::string FiltroCursos;
  bool Closed = false; // the login window closed while the user was at it
};

// What a user types: registration, password.
using TPair = std::pair<std::string, std::string>;

// Demo users: 1001 (Ana, profile A, unit 1) and 1002 (Bruno, profile D, unit
// 2, head of the department of course 3 and coordinator of that of course 7).
inline const TPair Ana{"1001", "talmora1"};
inline const TPair Bruno{"1002", "chefia22"};

class LoginTest : public AppDatabaseTest {
protected:
  // 10 March 2026, 14:35:20.
  static TDateTime PinnedNow() { return EncodeDateTime(2026, 3, 10, 14, 35, 20, 0); }

  void SetUp() override {
    AppDatabaseTest::SetUp();
    SetProgramFileName("quadrivio");
    SetClockSource([] { return PinnedNow(); });
  }

  void TearDown() override {
    SetClockSource(nullptr);
    AppDatabaseTest::TearDown();
  }

  // A user with a staff row in the unit and, unless the profile is empty, an
  // authorisation for the program with that profile.
  void AddUser(int code, const std::string& name, const std::string& password, int unit,
               const std::string& profile) {
    const std::string id = std::to_string(code);
    Exec("INSERT INTO TALM_USUARIOS VALUES (" + id + ", '" + name + "', '" + id + "', '" +
         MD5Print(MD5String(password)) + "', NULL)");
    Exec("INSERT INTO TALM_SERVIDORES VALUES (" + id + ", " + std::to_string(unit) + ")");
    if (!profile.empty())
      Exec("INSERT INTO TALM_AUTAPLICACOES VALUES (7, " + id +
           ", TO_DATE('2020-01-01', 'YYYY-MM-DD'), NULL, '" + profile + "')");
  }

  // Types the pair into the window and presses OK.
  static void TypeAndConfirm(TFrmSenha& window, const TPair& pair) {
    window.edtMatricula->setText(QString::fromStdString(pair.first));
    window.edtSenha->setText(QString::fromStdString(pair.second));
    window.btnOK->click();
  }

  // AutenticaUsuario with what the user does in the login window, then in
  // the windows after it (the unit dialog); the window freed.
  TLoginResult RunLogin(TScriptedModals::TScript inLogin, std::vector<TScriptedModals::TScript> after = {}) {
    Modals.Expect(std::move(inLogin));
    for (auto& script : after)
      Modals.Expect(std::move(script));
    TLoginResult result;
    result.Autenticado = AutenticaUsuario(result.CodUsuario, result.CodAplicacao, result.CodUnidade,
                                          result.NomeMaquina, result.Perfil, result.FiltroCursos);
    FreeWindows();
    return result;
  }

  // The user tries the pairs in turn until the window closes.
  TLoginResult Login(const std::vector<TPair>& pairs, std::vector<TScriptedModals::TScript> after = {}) {
    bool closed = false;
    TLoginResult result = RunLogin(
        [&pairs, &closed](TForm& form) {
          auto& window = dynamic_cast<TFrmSenha&>(form);
          for (const TPair& pair : pairs) {
            if (form.ModalResult() != mrNone) break;
            TypeAndConfirm(window, pair);
          }
          closed = form.ModalResult() != mrNone;
        },
        std::move(after));
    result.Closed = closed;
    return result;
  }

  // Waits, for ten seconds at most, until the credits have scrolled
  // `position` pixels into their pass; false when they have not.
  static bool WaitForCredits(const TSecretPanel& credits, int position) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (credits.ScrollPos() < position) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The texts of the boxes shown, in order.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const TMessageBox& box : Boxes.Shown) {
      EXPECT_EQ(box.Caption, "Atenção");
      EXPECT_EQ(box.Kind, mtInformation);
      texts.push_back(box.Text);
    }
    return texts;
  }

  // The open use of the user as the second session sees it: its start and
  // machine, or "<none>".
  std::string Use(int user) {
    return Scalar("TO_CHAR(DTINICIOUSO, 'YYYY-MM-DD HH24:MI:SS') || ' ' || MAQUINA",
                  "TALM_AUDITUSOS WHERE CODUSUARIO = " + std::to_string(user) + " AND CODAPLICACAO = 7");
  }

  TScriptedMessages Boxes;
  TScriptedModals Modals;
};
