#include "app/UFuncoesTreeView.h"

#include "framework/base/InUpdate.h"
#include "framework/data/DataSet.h"
#include "framework/data/Fields.h"
#include "framework/gui/TreeView.h"

namespace {

// The level's numbers: the level split at "." without its last item, which
// is the empty one after the final point of a well-formed level.
std::vector<std::string> NumerosDoNivel(const std::string& Nivel) {
  std::vector<std::string> numeros = SeparaTexto(".", Nivel);
  if (!numeros.empty()) numeros.pop_back();
  return numeros;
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
  const std::vector<std::string> palavras = SeparaTexto(" ", Texto);
  return palavras.empty() ? std::string() : palavras.front();
}

bool EhNivelPai(const std::vector<std::string>& A, const std::vector<std::string>& B) {
  if (B.empty() || B.size() + 1 != A.size()) return false;
  for (std::size_t i = 0; i < B.size(); ++i)
    if (B[i] != A[i]) return false;
  return true;
}

TTreeNode* LocalizaPai(const TTreeView& Tree, const std::string& Nivel) {
  const TTreeNode* raiz = Tree.Items().GetFirstNode();
  if (!raiz) return nullptr;
  const std::vector<std::string> numeros = NumerosDoNivel(Nivel);
  for (TTreeNode* no = raiz->GetNext(); no; no = no->GetNext())
    if (EhNivelPai(numeros, NumerosDoNivel(PrimeiraPalavra(no->Text())))) return no;
  return nullptr;
}

void AdicionaNo(TTreeView& Tree, const std::string& Nivel, const std::string& Descricao) {
  TTreeNode* pai = LocalizaPai(Tree, Nivel);
  if (!pai) pai = Tree.Items().GetFirstNode();
  Tree.Items().AddChild(pai, Nivel + " " + Descricao);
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
    for (; !DataSet.Eof(); DataSet.Next())
      AdicionaNo(Tree, nivel.AsString(), descricao.AsString());
  });
  Tree.SetSelected(itens.Item(IndiceDoNivel(Tree, NivelSelecionado)));
}
