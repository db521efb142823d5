#pragma once
// The component model.
//
// TPersistent is the root of every object that can copy itself from another
// (Assign). TComponent adds ownership, a name, a tag, a state and notifications:
//
// - Ownership: a component created with an owner is freed by that owner, last
//   created first. A component may also be deleted on its own at any time; it
//   then leaves its owner's list.
// - Notifications: when a component goes away it calls Notification(it, opRemove)
//   on its owner and on every component linked to it by FreeNotification, so that
//   references the component model does not own (a dataset's connection, a data
//   source's dataset) are cleared. The links are kept on both sides and are undone
//   by the component model itself, whether or not an override calls the base.
//   A new component calls Notification(it, opInsert) on its owner while it is
//   still being constructed: only its TComponent part exists at that moment.
// - Loading: forms and data modules are built in code, not read from a stream.
//   A builder brackets the property settings with BeginLoading() and EndLoading();
//   in between the components carry csLoading and csReading (components created
//   under a loading owner join in), so setters can remember "streamed" values;
//   EndLoading() then calls Loaded() on each, children before their owner.
// - Destruction: a C++ destructor never reaches an override. A derived class whose
//   cleanup must see csDestroying calls Destroying() first thing in its destructor;
//   the base destructor calls it in any case.

#include "framework/base/Exceptions.h"

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

class TPersistent;

// The event shape of "something happened to Sender".
using TNotifyEvent = std::function<void(TPersistent* Sender)>;

// The C++ name of a class without its namespaces, e.g. "TStringList".
std::string ClassNameOf(const std::type_info& type);

class TPersistent {
public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  // Copies Source into this object. The base asks Source to do it (AssignTo); a
  // class that knows how to copy from a given source overrides this and falls back
  // to the base for any other.
  virtual void Assign(const TPersistent* Source);

  virtual std::string ClassName() const { return ClassNameOf(typeid(*this)); }

protected:
  // The base raises EConvertError "Cannot assign a <this class> to a <Dest class>".
  virtual void AssignTo(TPersistent* Dest) const;

private:
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

class EComponentError : public Exception {
public:
  using Exception::Exception;
};

enum TComponentStateFlag : unsigned {
  csLoading = 1u << 0,    // between BeginLoading and this component's Loaded
  csReading = 1u << 1,    // between BeginLoading and EndLoading
  csDestroying = 1u << 2, // the component is being destroyed
  csDesigning = 1u << 3,  // never set: there is no design-time host
};
using TComponentState = unsigned; // a set of TComponentStateFlag

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;
  // The owned component of that name (compared without regard to case); null when none.
  TComponent* FindComponent(const std::string& AName) const;

  const std::string& Name() const { return FName; }
  // Raises EComponentError when another component of the same owner has the name.
  void SetName(const std::string& NewName);

  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }

  TComponentState ComponentState() const { return FComponentState; }

  void BeginLoading();
  void EndLoading();

  // Asks to be told (Notification opRemove) when AComponent is destroyed, and
  // tells AComponent likewise when this one is.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Marks this component and everything it owns as being destroyed.
  void Destroying();

protected:
  // Called once the properties set between BeginLoading and EndLoading are all in.
  virtual void Loaded() {}
  virtual void Notification(TComponent* AComponent, TOperation Operation) {}

  // Frees the owned components, last created first. The destructor does it; a
  // derived destructor calls it earlier when its owned components must go while
  // the derived part still exists.
  void DestroyComponents();

private:
  void RemoveComponent(TComponent* AComponent);
  void ChangeStateTree(TComponentState flags, bool set);
  bool LoadingTree() const;
  void FinishLoading();

  TComponent* FOwner;
  std::vector<TComponent*> FComponents;   // owned
  std::vector<TComponent*> FFreeNotifies; // not owned; each lists this one in turn
  std::string FName;
  int FTag = 0;
  TComponentState FComponentState = 0;
};
