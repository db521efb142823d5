#pragma once
// A small in-memory table for the data-aware controls: ID (integer), NAME
// (text of 10 bytes), KIND (text of 3 bytes), with the rows given.

#include "tests/support/VectorDataSet.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TPerson {
  int Id;
  std::string Name;
  std::string Kind;
};

inline std::unique_ptr<VectorDataSet> PeopleData(const std::vector<TPerson>& rows) {
  auto people = std::make_unique<VectorDataSet>();
  people->AddColumn("ID", ftInteger);
  people->AddColumn("NAME", ftString, 10);
  people->AddColumn("KIND", ftString, 3);
  for (const TPerson& row : rows)
    people->AddRow({Variant(row.Id), Variant(row.Name), Variant(row.Kind)});
  return people;
}

inline std::vector<TPerson> ThreePeople() {
  return {{1, "Ana", "SIM"}, {2, "Bia", "NAO"}, {3, "Caio", "X"}};
}
