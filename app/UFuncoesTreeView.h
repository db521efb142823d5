#pragma once
// Building a tree of sectors from their levels, on any tree view and dataset.
//
// A level is numbers each followed by a point ("1.", "1.2.", "1.2.3."); a
// node's text is its level, a blank and its description, so the first word
// of a node's text is its level. The parent of level 1.2.3. is the first node,
// after the first node of the tree (the root), whose level is 1.2.; a level of
// one number (1.), one whose parent level has no node, and one without its
// final point (1.2) go directly under the root.

#include <string>
#include <vector>

class TDataSet;
class TTreeNode;
class TTreeView;

// The text split at each occurrence of the delimiter, empty items kept:
// "1.2." gives "1", "2" and "", "1.2" gives "1" and "2". Nothing for an empty
// text or delimiter.
std::vector<std::string> SeparaTexto(const std::string& Delimitador, const std::string& Texto);
// The text up to its first blank; the whole text without one; "" for "".
std::string PrimeiraPalavra(const std::string& Texto);
// B is the level just above A: one item fewer, at least one, each equal to
// A's at the same place (the levels split at "." without their last item).
bool EhNivelPai(const std::vector<std::string>& A, const std::vector<std::string>& B);
// The node of Nivel's parent level; null when there is none. Reads the whole
// tree, as AdicionaNo does: MontaOrganograma keeps what they read across its
// rows instead.
TTreeNode* LocalizaPai(const TTreeView& Tree, const std::string& Nivel);
// A node "Nivel Descricao" under its parent level's node, else under the root
// (at the top of a tree that has no node yet).
void AdicionaNo(TTreeView& Tree, const std::string& Nivel, const std::string& Descricao);
// The absolute index of the first node after the root whose level is the
// first word of Nivel; 0 (the root) when none.
int IndiceDoNivel(const TTreeView& Tree, const std::string& Nivel);
// Empties the tree, adds the root "ESCOLA TALMORA" and a node for every row
// of the dataset, which is closed and opened again, from the texts of its
// fields CampoNivel and CampoDescricao (named: the fields of a dataset made
// at its opening do not outlive the reopening); then selects the node of
// NivelSelecionado (IndiceDoNivel). The tree is not painted meanwhile.
void MontaOrganograma(TTreeView& Tree, TDataSet& DataSet, const std::string& CampoNivel,
                      const std::string& CampoDescricao, const std::string& NivelSelecionado);
