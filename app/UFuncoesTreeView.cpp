#include "app/UFuncoesTreeView.h"

#include "framework/base/InUpdate.h"
#include "framework/data/DataSet.h"
#include "framework/data/Fields.h"
#include "framework/gui/TreeView.h"

#include <map>

namespace {

using TNumeros = std::vector<std::string>;

// The level's numbers: the level split at "." without its last item, which
// is the empty one after the final point of a well-formed level.
TNumeros NumerosDoNivel(const std::string& Nivel) {
  TNumeros numeros = SeparaTexto(".", Nivel);
  if (!numeros.empty()) numeros.pop_back();
  return numeros;
}

// The node and its parents, the top-level one first.
std::vector<const QTreeWidgetItem*> Caminho(const QTreeWidgetItem* No) {
  std::vector<const QTreeWidgetItem*> caminho;
  for (; No; No = No->parent())
    caminho.push_back(No);
  return {caminho.rbegin(), caminho.rend()};
}

// Whether A comes before B in the tree's overall order: a node comes before
// its children, and siblings (top-level ones too) in their order.
bool VemAntes(const QTreeWidgetItem* A, const QTreeWidgetItem* B) {
  const std::vector<const QTreeWidgetItem*> a = Caminho(A), b = Caminho(B);
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  if (i == a.size() || i == b.size()) return a.size() < b.size();
  const auto lugar = [&](const QTreeWidgetItem* no) {
    auto* item = const_cast<QTreeWidgetItem*>(no);
    return i > 0 ? a[i - 1]->indexOfChild(item) : no->treeWidget()->indexOfTopLevelItem(item);
  };
  return lugar(a[i]) < lugar(b[i]);
}

// The nodes after the tree's first one by the numbers of their level (the
// first word of their text), each the first node of its numbers in the
// tree's overall order: the parent LocalizaPai finds, without a walk. Kept
// right while the nodes the tree gains are registered.
class TIndiceDeNiveis {
public:
  explicit TIndiceDeNiveis(const TTreeView& Tree) {
    const TTreeNode* raiz = Tree.Items().GetFirstNode();
    for (TTreeNode* no = raiz ? raiz->GetNext() : nullptr; no; no = no->GetNext())
      Registra(no);
  }

  // The first node whose numbers are those of Nivel without its last (the
  // rule of EhNivelPai); null when there is none.
  TTreeNode* Pai(const std::string& Nivel) const {
    TNumeros numeros = NumerosDoNivel(Nivel);
    if (numeros.size() < 2) return nullptr;
    numeros.pop_back();
    const auto it = FPrimeiros.find(numeros);
    return it == FPrimeiros.end() ? nullptr : it->second;
  }

  // A node added anywhere but as the tree's first: where the tree's order
  // puts it before the first of its numbers, it takes that one's place.
  void Registra(TTreeNode* No) {
    TNumeros numeros = NumerosDoNivel(PrimeiraPalavra(No->Text()));
    if (numeros.empty()) return;
    const auto [it, novo] = FPrimeiros.try_emplace(std::move(numeros), No);
    if (!novo && VemAntes(No, it->second)) it->second = No;
  }

private:
  std::map<TNumeros, TTreeNode*> FPrimeiros;
};

void AdicionaNo(TTreeView& Tree, TIndiceDeNiveis& Niveis, const std::string& Nivel,
                const std::string& Descricao) {
  TTreeNode* raiz = Tree.Items().GetFirstNode();
  TTreeNode* pai = Niveis.Pai(Nivel);
  TTreeNode* no = Tree.Items().AddChild(pai ? pai : raiz, Nivel + " " + Descricao);
  if (raiz) Niveis.Registra(no);
}

} // namespace

std::vector<std::string> SeparaTexto(const std::string& Delimitador, const std::string& Texto) {
  std::vector<std::string> itens;
  if (Delimitador.empty() || Texto.empty()) return itens;
  itens.emplace_back();
  for (std::size_t i = 0; i < Texto.size();) {
    if (Texto.compare(i, Delimitador.size(), Delimitador) == 0) {
      itens.emplace_back();
      i += Delimitador.size();
    } else {
      itens.back() += Texto[i++];
    }
  }
  return itens;
}

std::string PrimeiraPalavra(const std::string& Texto) {
  return Texto.substr(0, Texto.find(' '));
}

bool EhNivelPai(const std::vector<std::string>& A, const std::vector<std::string>& B) {
  if (B.empty() || B.size() + 1 != A.size()) return false;
  for (std::size_t i = 0; i < B.size(); ++i)
    if (B[i] != A[i]) return false;
  return true;
}

TTreeNode* LocalizaPai(const TTreeView& Tree, const std::string& Nivel) {
  return TIndiceDeNiveis(Tree).Pai(Nivel);
}

void AdicionaNo(TTreeView& Tree, const std::string& Nivel, const std::string& Descricao) {
  TIndiceDeNiveis niveis(Tree);
  AdicionaNo(Tree, niveis, Nivel, Descricao);
}

int IndiceDoNivel(const TTreeView& Tree, const std::string& Nivel) {
  const std::string procurado = PrimeiraPalavra(Nivel);
  const TTreeNode* raiz = Tree.Items().GetFirstNode();
  int indice = 1;
  for (const TTreeNode* no = raiz ? raiz->GetNext() : nullptr; no; no = no->GetNext(), ++indice)
    if (PrimeiraPalavra(no->Text()) == procurado) return indice;
  return 0;
}

void MontaOrganograma(TTreeView& Tree, TDataSet& DataSet, const std::string& CampoNivel,
                      const std::string& CampoDescricao, const std::string& NivelSelecionado) {
  TTreeNodes& itens = Tree.Items();
  InUpdate(itens, [&] {
    itens.Clear();
    itens.AddChild(nullptr, "ESCOLA TALMORA");
    DataSet.Close();
    DataSet.Open();
    DataSet.First();
    const TField& nivel = *DataSet.FieldByName(CampoNivel);
    const TField& descricao = *DataSet.FieldByName(CampoDescricao);
    TIndiceDeNiveis niveis(Tree);
    for (; !DataSet.Eof(); DataSet.Next())
      AdicionaNo(Tree, niveis, nivel.AsString(), descricao.AsString());
  });
  Tree.SetSelected(itens.Item(IndiceDoNivel(Tree, NivelSelecionado)));
}
