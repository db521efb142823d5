/*
 * Runs the OnCreate handler, when one is set, inside Guarded.
 */
#include "framework/gui/DataModule.h"

#include "framework/gui/Guarded.h"

void TDataModule::AfterConstruction() {
  Guarded([this] {
    if (OnCreate) OnCreate(this);
  });
}
