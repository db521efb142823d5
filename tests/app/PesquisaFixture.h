#pragma once
// The search window over the sector register as the sector window opens it:
// a query on the program's shared session with the sector window's fields
// (IDENTSETOR and DESCRICAO searchable, Tag 2; every Origin the field name,
// as a registration window's activation leaves it), its statement that finds
// nothing, and the unit filter of a session in unit 1 (Reitoria: REIT, GAB,
// PROEN, DEN, ALMOX, ABRIGO, ANTIGO; the other units have DGCC, BIBC and
// SECN). Search runs AbrePesquisa with a script of what the user does in the
// window.

#include "app/UpesqPadrao.h"
#include "dataaccess/oracle/OraQuery.h"
#include "framework/data/Fields.h"
#include "framework/gui/Actions.h"
#include "framework/gui/DBGrid.h"
#include "framework/gui/StdControls.h"
#include "tests/app/ProgramFixture.h"
#include "tests/support/SectorFields.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The sector window's statement at start: it finds nothing.
inline constexpr const char* SQLSetores =
    "select *\n"
    "from TALM_SETORES\n"
    "where 0=1\n"
    "-- where codsetor = (select MAX(codsetor) codsetor from talm_setores)\n"
    "--order by descricao\n";

// What the user does in the search window: chooses a field from the list,
// types a value with the options, searches.
inline void Choose(TFpesqPadrao& window, const std::string& entry) {
  const int index = window.ComboBox2->findText(QString::fromStdString(entry));
  ASSERT_GE(index, 0) << entry << " is not in the field list";
  window.ComboBox2->setCurrentIndex(index);
  emit window.ComboBox2->activated(index);
}
inline void Type(TFpesqPadrao& window, const std::string& value, bool exata = false,
                 bool maiusculas = false) {
  window.Edit2->setText(QString::fromStdString(value));
  window.Tipo->SetItemIndex(exata ? 0 : 1);
  window.Maiuscula->setChecked(maiusculas);
}
inline void Find(TFpesqPadrao& window, const std::string& entry, const std::string& value, bool exata = false,
                 bool maiusculas = false) {
  Choose(window, entry);
  Type(window, value, exata, maiusculas);
  window.btnLocalizar->click();
}

class PesquisaTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    CreateFrame(1);
    Setores = std::make_unique<TOraQuery>(nullptr);
    Setores->SetName("Query");
    Setores->SetSession(DM->Conexao);
    Setores->SQL().SetText(SQLSetores);
    AddSectorFields(*Setores);
    Setores->Open();
  }

  void TearDown() override {
    Setores.reset();
    ProgramTest::TearDown();
  }

  using TUser = std::function<void(TFpesqPadrao&)>;

  // AbrePesquisa over the sectors as the sector window calls it, the user
  // doing what the script says; the window freed.
  void Search(TUser user, const std::string& campos = "") {
    Modals.Expect([user = std::move(user)](TForm& form) { user(dynamic_cast<TFpesqPadrao&>(form)); });
    AbrePesquisa(Setores.get(), Setores->SQL().Text(), "TALM_SETORES", campos, "CODUNIDADE=1 AND ",
                 "Setores");
    FreeWindows();
  }

  // The statement's lines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < Setores->SQL().Count(); ++i)
      lines.push_back(Setores->SQL().Strings(i));
    return lines;
  }
  static std::vector<std::string> SearchLines(const std::string& condition, const std::string& order) {
    return {"SELECT ",           "*",       "  FROM TALM_SETORES", " WHERE ",
            "CODUNIDADE=1 AND ", condition, " ORDER BY " + order};
  }

  // The IDENTSETOR of every row of the open query, in order; the current
  // row stays where it was.
  std::vector<std::string> Found() {
    std::vector<std::string> found;
    if (!Setores->Active()) return found;
    const std::string current = Current();
    for (Setores->First(); !Setores->Eof(); Setores->Next())
      found.push_back(Current());
    Setores->First();
    while (!Setores->Eof() && Current() != current)
      Setores->Next();
    return found;
  }
  std::string Current() const { return Setores->FieldByName("IDENTSETOR")->AsString(); }

  std::unique_ptr<TOraQuery> Setores;
};
