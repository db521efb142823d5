#pragma once
// A popup for the combo edit's tests: it holds one value, which the edit
// writes on opening and reads on closing, and remembers what it was given.

#include "ui/ToolEdit.h"

#include <vector>

class TTestPopup : public TPopupWindow {
public:
  explicit TTestPopup(QWidget* Owner) : TPopupWindow(Owner) { resize(120, 80); }

  Variant Value;
  std::vector<Variant> Written; // every value the edit wrote, in order

  Variant ReadValue() override { return Value; }
  void WriteValue(const Variant& V) override {
    Value = V;
    Written.push_back(V);
  }
};
