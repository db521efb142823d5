#pragma once
// The class registry: component classes that can be created by name (a dialog
// class chosen by a property, the field classes of a driver), and other
// persistent classes (pictures and their parts) known by name. Classes
// register at start-up, before other threads run; names compare without
// regard to case.

#include "framework/base/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

class EClassNotFound : public Exception {
public:
  using Exception::Exception;
};

struct TComponentClass {
  std::string Name;
  // Makes a new instance with the given owner (null for none).
  std::function<TComponent*(TComponent* AOwner)> Create;
};

// Registers a class, replacing an earlier one of the same name.
void RegisterClass(TComponentClass componentClass);

template <class T> void RegisterClass() {
  RegisterClass(TComponentClass{ClassNameOf(typeid(T)), [](TComponent* AOwner) { return new T(AOwner); }});
}

// The class registered under that name; null when none.
const TComponentClass* FindClass(const std::string& className);
// As FindClass, but raises EClassNotFound "Class <name> not found" when none.
const TComponentClass& GetClass(const std::string& className);

struct TPersistentClass {
  std::string Name;
  // Makes a new instance that belongs to nothing.
  std::function<std::unique_ptr<TPersistent>()> Create;
};

// Registers a class that is not a component, replacing an earlier one of the
// same name.
void RegisterPersistentClass(TPersistentClass persistentClass);

template <class T> void RegisterPersistentClass() {
  RegisterPersistentClass(TPersistentClass{ClassNameOf(typeid(T)), [] { return std::make_unique<T>(); }});
}

// The class that is not a component registered under that name; null when
// none.
const TPersistentClass* FindPersistentClass(const std::string& className);
