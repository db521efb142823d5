#pragma once
// A tree view's nodes as lines of text, in the tree's overall order, each
// indented by two blanks per level: the shape of a tree in one comparison.

#include "framework/gui/TreeView.h"

#include <string>
#include <vector>

inline std::vector<std::string> Outline(const TTreeView& Tree) {
  std::vector<std::string> lines;
  for (const TTreeNode* node = Tree.Items().GetFirstNode(); node; node = node->GetNext())
    lines.push_back(std::string(2 * static_cast<std::size_t>(node->Level()), ' ') + node->Text());
  return lines;
}
