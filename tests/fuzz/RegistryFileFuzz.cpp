// Feeds arbitrary bytes to the registry-file parser. Malformed text may only
// raise ERegistryException; text that parses must format to text that parses
// back to the same tree.
#include "framework/win/RegistryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TRegistryTree tree;
  try {
    tree = ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.reg");
  } catch (const ERegistryException&) {
    return 0;
  }
  const std::string text = FormatRegistryText(tree);
  if (FormatRegistryText(ParseRegistryText(text, "formatted.reg")) != text) std::abort();
  return 0;
}
