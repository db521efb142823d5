// The routines that build the chart's tree from sector levels, on a tree view
// that is never shown and a dataset in memory.

#include "app/UFuncoesTreeView.h"
#include "framework/gui/TreeView.h"
#include "tests/support/TreeOutline.h"
#include "tests/support/VectorDataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using TItens = std::vector<std::string>;

// A trailing delimiter yields a final empty item ("1.2." gives "1", "2", ""), while an empty text
// or an empty delimiter yields no items at all. The two-character delimiter "::" splits only at
// the pair, so "b:c" stays whole.
TEST(SeparaTexto, SplitsAtEveryDelimiterAndKeepsEmptyItems) {
  struct TCase {
    const char* delimitador;
    const char* texto;
    TItens itens;
  };
  for (const TCase& c :
       {TCase{".", "1.2.", {"1", "2", ""}}, TCase{".", "1.2", {"1", "2"}}, TCase{".", "1..2", {"1", "", "2"}},
        TCase{".", ".", {"", ""}}, TCase{".", "sem ponto", {"sem ponto"}},
        TCase{"::", "a::b:c::", {"a", "b:c", ""}}, TCase{".", "", {}}, TCase{"", "1.2.", {}}}) {
    SCOPED_TRACE(std::string(c.delimitador) + " in \"" + c.texto + "\"");
    EXPECT_EQ(SeparaTexto(c.delimitador, c.texto), c.itens);
  }
}

TEST(PrimeiraPalavra, IsTheTextUpToItsFirstBlank) {
  EXPECT_EQ(PrimeiraPalavra("1.2. Pró-Reitoria de Ensino"), "1.2.");
  EXPECT_EQ(PrimeiraPalavra("1.2."), "1.2.");
  EXPECT_EQ(PrimeiraPalavra(" 1.2."), "");
  EXPECT_EQ(PrimeiraPalavra(""), "");
}

// EhNivelPai(a, b) holds only when b is a with its last number dropped. Numbers compare as text,
// so "01" is not "1", and an empty b is no parent of {"1"}.
TEST(EhNivelPai, HoldsForTheLevelJustAboveAndNoOther) {
  struct TCase {
    TItens a;
    TItens b;
    bool pai;
  };
  for (const TCase& c : {TCase{{"1", "2", "3"}, {"1", "2"}, true}, TCase{{"1", "2"}, {"1"}, true},
                         TCase{{"1", "2", "3"}, {"1"}, false}, TCase{{"1", "2"}, {"2"}, false},
                         TCase{{"1", "2"}, {"1", "2"}, false}, TCase{{"1"}, {}, false},
                         TCase{{"01", "2"}, {"1"}, false}, TCase{{"1"}, {"1", "2"}, false}}) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " / " + ::testing::PrintToString(c.b));
    EXPECT_EQ(EhNivelPai(c.a, c.b), c.pai);
  }
}

namespace {

struct TSetor {
  const char* Nivel;
  const char* Descricao;
};

// Nome names the instantiation. NivelSelecionado goes to MontaOrganograma as the level to select.
// Arvore is the expected outline, indented two spaces per depth under the root. Selecionado is the
// text of the node expected to be selected.
struct TMontagem {
  const char* Nome;
  std::vector<TSetor> Setores; // in the dataset's order
  const char* NivelSelecionado;
  TItens Arvore;
  const char* Selecionado;
};

class MontaOrganogramaTest : public ::testing::TestWithParam<TMontagem> {};

} // namespace

TEST_P(MontaOrganogramaTest, BuildsTheTreeAndSelectsTheLevel) {
  const TMontagem& caso = GetParam();
  VectorDataSet setores;
  setores.AddColumn("NIVEL", ftString, 15);
  setores.AddColumn("DESCRICAO2", ftString, 93);
  for (const TSetor& s : caso.Setores)
    setores.AddRow({Variant(std::string(s.Nivel)), Variant(std::string(s.Descricao))});
  TTreeView arvore(nullptr);
  arvore.SetSortType(stText);
  // None of the expected outlines holds this node, so MontaOrganograma must clear the tree before
  // it builds.
  arvore.Items().AddChild(nullptr, "uma árvore anterior");

  // "0. nada" matches no node unless a row of level "0." exists, so in most cases the root ends up
  // selected.
  MontaOrganograma(arvore, setores, "NIVEL", "DESCRICAO2", caso.NivelSelecionado);

  EXPECT_EQ(Outline(arvore), caso.Arvore);
  ASSERT_NE(arvore.Selected(), nullptr);
  EXPECT_EQ(arvore.Selected()->Text(), caso.Selecionado);
  // The build must turn screen updates back on and leave the dataset open.
  EXPECT_TRUE(arvore.updatesEnabled());
  EXPECT_TRUE(setores.Active());
}

// The name generator returns Nome, so each Nome must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(
    Niveis, MontaOrganogramaTest,
    ::testing::Values(TMontagem{"NiveisEncaixados",
                                {{"1.", "Reitoria"},
                                 {"1.1.", "Gabinete"},
                                 {"1.2.", "Ensino"},
                                 {"1.2.1.", "Depto"},
                                 {"2.", "Campus"}},
                                "0. nada",
                                {"ESCOLA TALMORA", "  1. Reitoria", "    1.1. Gabinete", "    1.2. Ensino",
                                 "      1.2.1. Depto", "  2. Campus"},
                                "ESCOLA TALMORA"},
                      TMontagem{"SemONivelDoPaiFicaNaRaiz",
                                {{"1.", "Reitoria"}, {"3.1.", "Órfão"}},
                                "0. nada",
                                {"ESCOLA TALMORA", "  1. Reitoria", "  3.1. Órfão"},
                                "ESCOLA TALMORA"},
                      TMontagem{"SemOPontoFinalFicaNaRaiz",
                                {{"1.", "Reitoria"}, {"1.2", "Sem ponto"}},
                                "0. nada",
                                {"ESCOLA TALMORA", "  1. Reitoria", "  1.2 Sem ponto"},
                                "ESCOLA TALMORA"},
                      TMontagem{"SemLinhasSoARaiz", {}, "0. nada", {"ESCOLA TALMORA"}, "ESCOLA TALMORA"},
                      TMontagem{"ONivelZeroESelecionado",
                                {{"0.", "Conselho"}, {"1.", "Reitoria"}},
                                "0. nada",
                                {"ESCOLA TALMORA", "  0. Conselho", "  1. Reitoria"},
                                "0. Conselho"},
                      TMontagem{"SelecionaPelaPrimeiraPalavra",
                                {{"1.", "Reitoria"}, {"1.2.", "Ensino"}},
                                "1.2. qualquer texto",
                                {"ESCOLA TALMORA", "  1. Reitoria", "    1.2. Ensino"},
                                "1.2. Ensino"},
                      // Siblings are in text order, and a level finds its parent among the
                      // nodes in that order, whatever order the rows came in.
                      TMontagem{"OrdemDeTexto",
                                {{"1.", "B"}, {"1.", "A"}, {"1.2.", "Ensino"}, {"1.10.", "Décimo"}},
                                "0. nada",
                                {"ESCOLA TALMORA", "  1. A", "    1.10. Décimo", "    1.2. Ensino", "  1. B"},
                                "ESCOLA TALMORA"},
                      // A child that comes before its parent finds no parent node yet.
                      TMontagem{"OFilhoAntesDoPai",
                                {{"1.1.", "Gabinete"}, {"1.", "Reitoria"}},
                                "0. nada",
                                {"ESCOLA TALMORA", "  1. Reitoria", "  1.1. Gabinete"},
                                "ESCOLA TALMORA"}),
    [](const ::testing::TestParamInfo<TMontagem>& info) { return info.param.Nome; });

TEST(LocalizaPai, FindsNothingInATreeOfOneNodeOrNone) {
  TTreeView arvore(nullptr);
  EXPECT_EQ(LocalizaPai(arvore, "1.1."), nullptr);
  EXPECT_EQ(IndiceDoNivel(arvore, "1."), 0);
  AdicionaNo(arvore, "1.", "Reitoria"); // with no root, it becomes one
  EXPECT_EQ(Outline(arvore), TItens{"1. Reitoria"});
  // "1." is the root here, so "1.1." finds no parent, even though its parent level is present.
  EXPECT_EQ(LocalizaPai(arvore, "1.1."), nullptr) << "the root is never a level's parent";
  AdicionaNo(arvore, "1.1.", "Gabinete");
  AdicionaNo(arvore, "1.1.1.", "Secretaria");
  EXPECT_EQ(LocalizaPai(arvore, "1.1.1.")->Text(), "1.1. Gabinete");
  EXPECT_EQ(IndiceDoNivel(arvore, "1.1.1."), 2);
}

namespace {

// The chart as the walk from the root builds it: for every row, the parent is
// the first node after the root, in the tree's overall order, whose level is
// the row's parent level. Slow on a large chart, but the rule at its plainest.
std::vector<std::string> ArvoreDaCaminhada(const std::vector<TSetor>& Setores) {
  // Splits a level and drops its last item, which for a level ending in "." is the empty one:
  // "1.2." gives {"1", "2"}. "1.2" without the point gives {"1"}, whose parent would be {}, a
  // level no node has, so such a row stays under the root.
  const auto numeros = [](const std::string& nivel) {
    TItens itens = SeparaTexto(".", nivel);
    if (!itens.empty()) itens.pop_back();
    return itens;
  };
  TTreeView arvore(nullptr);
  arvore.SetSortType(stText);
  TTreeNode* raiz = arvore.Items().AddChild(nullptr, "ESCOLA TALMORA");
  for (const TSetor& s : Setores) {
    TTreeNode* pai = raiz;
    // GetNext walks the whole tree in its overall, sorted order, starting after the root. The
    // first node whose level matches wins, so among repeated parent levels the one that sorts
    // first gets the child.
    for (TTreeNode* no = raiz->GetNext(); no; no = no->GetNext())
      if (EhNivelPai(numeros(s.Nivel), numeros(PrimeiraPalavra(no->Text())))) {
        pai = no;
        break;
      }
    // With stText sorting, AddChild places the node among its siblings in text order, which moves
    // where later rows find their parents.
    arvore.Items().AddChild(pai, std::string(s.Nivel) + " " + s.Descricao);
  }
  return Outline(arvore);
}

// A chart of a few hundred rows from a fixed seed: levels of one to four
// numbers where many levels repeat, many parent levels are missing, some
// levels lack their final point, and descriptions place repeated levels
// before or after each other, in the rows' stored order (by level) and
// shuffled (children before their parents).
std::vector<std::vector<TSetor>> OrganogramasGerados(std::vector<std::string>& Textos) {
  // The fixed seed gives the same charts on every run.
  std::minstd_rand sorteio(47);
  const auto sorteia = [&](unsigned n) { return static_cast<unsigned>(sorteio() % n); };
  std::vector<std::pair<std::string, std::string>> linhas;
  for (int i = 0; i < 400; ++i) {
    std::string nivel;
    // Depths run from 1 to 4, the first number from 1 to 3 and the others from 1 to 4, so levels
    // repeat often and many parents are missing. One row in ten, on average, loses its final
    // point.
    const unsigned profundidade = 1 + sorteia(4);
    for (unsigned p = 0; p < profundidade; ++p)
      nivel += std::to_string(1 + sorteia(p == 0 ? 3 : 4)) + ".";
    if (sorteia(10) == 0) nivel.pop_back();
    // The index keeps every description distinct. The letter A–F decides how repeated levels sort
    // against each other.
    linhas.emplace_back(nivel, std::string(1, static_cast<char>('A' + sorteia(6))) + std::to_string(i));
  }
  // TSetor keeps c_str pointers into Textos, so the caller owns the vector. It is filled
  // completely before any pointer is taken, so no reallocation can move the strings.
  Textos.clear();
  for (const auto& [nivel, descricao] : linhas) {
    Textos.push_back(nivel);
    Textos.push_back(descricao);
  }
  const auto setores = [&] {
    std::vector<TSetor> lista;
    for (std::size_t i = 0; i < Textos.size(); i += 2)
      lista.push_back({Textos[i].c_str(), Textos[i + 1].c_str()});
    return lista;
  };
  // The shuffle continues the same engine, so it is repeatable. The stable sort by level text
  // keeps the generated order among equal levels.
  std::vector<TSetor> embaralhados = setores();
  std::shuffle(embaralhados.begin(), embaralhados.end(), sorteio);
  std::vector<TSetor> ordenados = setores();
  std::stable_sort(ordenados.begin(), ordenados.end(),
                   [](const TSetor& a, const TSetor& b) { return std::string(a.Nivel) < b.Nivel; });
  return {ordenados, embaralhados};
}

} // namespace

// The build must match the walk-from-the-root rule both when rows come sorted by level and when
// children may come before their parents.
TEST(MontaOrganograma, BuildsTheTreeOfTheWalkFromTheRootOnAGeneratedChart) {
  std::vector<std::string> textos;
  for (const std::vector<TSetor>& setores : OrganogramasGerados(textos)) {
    VectorDataSet dados;
    dados.AddColumn("NIVEL", ftString, 15);
    dados.AddColumn("DESCRICAO2", ftString, 93);
    for (const TSetor& s : setores)
      dados.AddRow({Variant(std::string(s.Nivel)), Variant(std::string(s.Descricao))});
    TTreeView arvore(nullptr);
    arvore.SetSortType(stText);

    MontaOrganograma(arvore, dados, "NIVEL", "DESCRICAO2", "0. nada");

    const TItens esperada = ArvoreDaCaminhada(setores);
    // 400 rows plus the root give 401 lines, so every row must appear in the expected outline.
    ASSERT_GT(esperada.size(), 400u);
    EXPECT_EQ(Outline(arvore), esperada);
  }
}
