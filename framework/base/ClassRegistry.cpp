#include "framework/base/ClassRegistry.h"

#include "framework/base/SysUtils.h"

#include <map>

namespace {

// Keyed by the upper-cased name. A function-local static, so that classes may
// register from static initialisers of other files.
std::map<std::string, TComponentClass>& Registry() {
  static std::map<std::string, TComponentClass> registry;
  return registry;
}

} // namespace

void RegisterClass(TComponentClass componentClass) {
  std::string key = UpperCase(componentClass.Name);
  Registry()[key] = std::move(componentClass);
}

const TComponentClass* FindClass(const std::string& className) {
  auto found = Registry().find(UpperCase(className));
  return found == Registry().end() ? nullptr : &found->second;
}

const TComponentClass& GetClass(const std::string& className) {
  const TComponentClass* componentClass = FindClass(className);
  if (!componentClass) throw EClassNotFound(Format("Class %s not found", className.c_str()));
  return *componentClass;
}
