/*
 * Keeps two maps from name to class, one for component classes and one for other persistent
 * classes, served by the same templated Register and Find. Names are upper-cased both when stored
 * and when looked up. Lookups therefore ignore case, and registering a name that differs only in
 * case replaces the earlier class.
 */
#include "framework/base/ClassRegistry.h"

#include "framework/base/SysUtils.h"

#include <map>

namespace {

// Keyed by the upper-cased name. A function-local static, so that classes may
// register from static initialisers of other files.
template <class C> std::map<std::string, C>& Registry() {
  static std::map<std::string, C> registry;
  return registry;
}

template <class C> void Register(C someClass) {
  std::string key = UpperCase(someClass.Name);
  // operator[] inserts or overwrites, which is how a second registration replaces the first.
  Registry<C>()[key] = std::move(someClass);
}

template <class C> const C* Find(const std::string& className) {
  auto found = Registry<C>().find(UpperCase(className));
  // std::map does not move its nodes, so the pointer stays valid. A later registration of the same
  // name overwrites the class it points to.
  return found == Registry<C>().end() ? nullptr : &found->second;
}

} // namespace

void RegisterClass(TComponentClass componentClass) {
  Register(std::move(componentClass));
}

const TComponentClass* FindClass(const std::string& className) {
  return Find<TComponentClass>(className);
}

const TComponentClass& GetClass(const std::string& className) {
  const TComponentClass* componentClass = FindClass(className);
  if (!componentClass) throw EClassNotFound(Format("Class %s not found", className.c_str()));
  return *componentClass;
}

void RegisterPersistentClass(TPersistentClass persistentClass) {
  Register(std::move(persistentClass));
}

const TPersistentClass* FindPersistentClass(const std::string& className) {
  return Find<TPersistentClass>(className);
}
