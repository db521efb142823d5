#include "framework/base/Component.h"

#include "framework/base/Lists.h"
#include "framework/base/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace {

void Erase(std::vector<TComponent*>& list, TComponent* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

bool Contains(const std::vector<TComponent*>& list, const TComponent* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Drop the enclosing namespaces and classes, but not those of template arguments.
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (depth == 0 && name.compare(i, 2, "::") == 0) start = i + 2;
  }
  return name.substr(start);
}

void TPersistent::Assign(const TPersistent* Source) {
  if (!Source) AssignError(nullptr);
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) const {
  Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
  std::string sourceName = Source ? Source->ClassName() : "nil";
  throw EConvertError(Format("Cannot assign a %s to a %s", sourceName.c_str(), ClassName().c_str()));
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (!FOwner) return;
  FComponentState = FOwner->FComponentState & (csLoading | csReading);
  FOwner->FComponents.push_back(this);
  FOwner->Notification(this, opInsert);
}

TComponent::~TComponent() {
  Destroying();
  DestroyComponents();
  // A peer's Notification may link or unlink further components, so the list is
  // read afresh for every peer.
  while (!FFreeNotifies.empty()) {
    TComponent* peer = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    Erase(peer->FFreeNotifies, this);
    if (peer != FOwner) peer->Notification(this, opRemove);
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) ListIndexError(index);
  return FComponents[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* component : FComponents)
    if (SameText(component->FName, AName)) return component;
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  if (FOwner) {
    TComponent* holder = FOwner->FindComponent(NewName);
    if (holder && holder != this)
      throw EComponentError(Format("A component named %s already exists", NewName.c_str()));
  }
  FName = NewName;
}

void TComponent::BeginLoading() {
  ChangeStateTree(csLoading | csReading, true);
}

void TComponent::EndLoading() {
  ChangeStateTree(csReading, false);
  try {
    FinishLoading();
  } catch (...) {
    // Components whose Loaded never ran must not stay in the loading state.
    ChangeStateTree(csLoading, false);
    throw;
  }
}

void TComponent::FinishLoading() {
  // A Loaded may free or create components, so the scan restarts from the first
  // component that still waits instead of walking indexes that have moved.
  for (;;) {
    auto waiting = std::find_if(FComponents.begin(), FComponents.end(),
                                [](const TComponent* component) { return component->LoadingTree(); });
    if (waiting == FComponents.end()) break;
    (*waiting)->FinishLoading();
  }
  if (!(FComponentState & csLoading)) return;
  FComponentState &= ~csLoading;
  Loaded();
}

bool TComponent::LoadingTree() const {
  if (FComponentState & csLoading) return true;
  return std::any_of(FComponents.begin(), FComponents.end(),
                     [](const TComponent* component) { return component->LoadingTree(); });
}

void TComponent::ChangeStateTree(TComponentState flags, bool set) {
  if (set)
    FComponentState |= flags;
  else
    FComponentState &= ~flags;
  for (TComponent* component : FComponents)
    component->ChangeStateTree(flags, set);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this || Contains(FFreeNotifies, AComponent)) return;
  FFreeNotifies.push_back(AComponent);
  AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  Erase(FFreeNotifies, AComponent);
  Erase(AComponent->FFreeNotifies, this);
}

void TComponent::Destroying() {
  if (FComponentState & csDestroying) return;
  ChangeStateTree(csDestroying, true);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* component = FComponents.back();
    FComponents.pop_back();
    // The component no longer sees an owner that may be half destroyed, and the
    // owner hears of it once, here, even if it also asked for a free notification.
    component->FOwner = nullptr;
    RemoveFreeNotification(component);
    Notification(component, opRemove);
    delete component;
  }
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  Erase(FComponents, AComponent);
  AComponent->FOwner = nullptr;
  Notification(AComponent, opRemove);
}
