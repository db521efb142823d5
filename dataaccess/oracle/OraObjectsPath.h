#pragma once
// Attribute paths of object values, read apart before anything is touched:
// "HOME.STREET", "PHONES[2]", "[0].NAME". A step is one attribute name
// (upper-cased) or one collection index.

#include <cstdint>
#include <string>
#include <vector>

struct TPathStep {
  bool IsIndex = false;
  std::int32_t Index = 0; // a collection index, 0 .. 2147483647
  std::string Name;       // an attribute name
};

// Raises "Invalid attribute name" for an empty path or name, a "[" without
// its "]", or an index that is not a whole number of the range.
std::vector<TPathStep> ParsePath(const std::string& Path);

// "[Index]", the path of one element.
std::string ElementPath(int Index);
