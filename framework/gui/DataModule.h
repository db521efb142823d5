#pragma once
// A data module: a component without a window that owns the non-visual
// components a program shares between its windows (connections, queries).
// Built in code by its constructor, which sets up the components it owns;
// then AfterConstruction() fires OnCreate (CreateForm does both). An exception
// from OnCreate goes to the exception handler and the module lives on, as a
// form's does; an exception from the constructor reaches the caller.

#include "framework/base/Component.h"

class TDataModule : public TComponent {
public:
  explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

  // Fires OnCreate; call once, after the constructor.
  virtual void AfterConstruction();

  TNotifyEvent OnCreate;
};
