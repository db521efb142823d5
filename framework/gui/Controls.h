#pragma once
// What the controls of ours tell the forms besides what Qt knows of them.
// Controls are Qt widgets that also derive from TControl; their events name
// the control as the sender. A widget inside a control (a radio button of a
// group, a grid's editor) counts as part of it.

#include "framework/base/Component.h"

class QWidget;

// How a control lines its text up across its width.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TControl : public TPersistent {
public:
  // Enter in a form that moves the focus along (next-dialog-control) leaves
  // the focus where it is on a control that uses the key itself: grids,
  // combo boxes, list boxes and memos.
  virtual bool StopsEnterNavigation() const { return false; }
  // What leaving the control does, run also when the form moves the focus on
  // by itself: a data-aware editor hands its text to its field.
  virtual void ExitControl() {}
};

// The control Widget is or lies in; null when none.
TControl* ControlOf(QWidget* Widget);
// The control's own answer; false for a widget in none of ours.
bool StopsEnterNavigation(QWidget* Widget);
